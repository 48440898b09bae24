/*
 * Wraps the COM calls the firewall and shell adapters make, fetching each COM function through the
 * loaded:: accessors so the DLLs load only on first use. A missing function becomes an HRESULT
 * made from the last Windows error. ComScope pairs CoInitializeEx with CoUninitialize only when
 * initialisation succeeded, Bstr and TextVariant free the strings they allocate, and ComError
 * turns an HRESULT into the tool's error text.
 */
#include "com.h"

#include <cstdio>

#include "setup/text/strings.h"
#include "setup/text/texts.h"
#include "system_dlls.h"
#include "text.h"

namespace prumo::win32 {
namespace {

// Why a function of COM's DLLs could not be had, as an HRESULT.
HRESULT Unavailable() { return HRESULT_FROM_WIN32(GetLastError()); }

}  // namespace

ComScope::ComScope(DWORD model)
{
    const auto initialise = loaded::CoInitializeEx();
    // The result is kept for the destructor and for Result.
    result_ = initialise ? initialise(nullptr, model) : Unavailable();
}

ComScope::~ComScope()
{
    // Only a successful start is balanced; RPC_E_CHANGED_MODE counts as failure here, so that
    // thread's COM is left alone.
    if (SUCCEEDED(result_))
        loaded::CoUninitialize()();
}

HRESULT CreateInstance(const CLSID& type, DWORD context, const IID& wanted, void** made)
{
    const auto create = loaded::CoCreateInstance();
    return create ? create(type, nullptr, context, wanted, made) : Unavailable();
}

Bstr::Bstr(std::wstring_view text) : empty_(text.empty())
{
    // Empty text stays null, yet Made still reports true through empty_.
    if (text.empty())
        return;
    if (const auto allocate = loaded::SysAllocStringLen())
        value_ = allocate(text.data(), static_cast<UINT>(text.size()));
}

Bstr::~Bstr()
{
    if (value_)
        loaded::SysFreeString()(value_);
}

std::string Bstr::Text() const { return value_ ? Narrow(value_) : std::string(); }

TextVariant::TextVariant(std::wstring_view text) : value_{}
{
    value_.vt = VT_BSTR;
    if (const auto allocate = loaded::SysAllocStringLen())
        value_.bstrVal = allocate(text.data(), static_cast<UINT>(text.size()));
}

TextVariant::~TextVariant()
{
    if (value_.bstrVal)
        loaded::VariantClear()(&value_);
}

SystemError ComError(HRESULT result)
{
    const auto code = static_cast<DWORD>(result);
    // A wrapped Windows error keeps the full HRESULT as its code but takes the inner code's text.
    if (HRESULT_FACILITY(result) == FACILITY_WIN32)
        return {code, ErrorText(HRESULT_CODE(result))};
    std::string text = ErrorText(code);
    // The system's generic unknown-error text is replaced by "HRESULT 0x" and eight hex digits.
    if (text == FillIn(texts::kUnknownSystemError, {std::to_string(code)})) {
        char number[32];
        std::snprintf(number, sizeof(number), "HRESULT 0x%08lX", static_cast<unsigned long>(code));
        text = number;
    }
    return {code, text};
}

}  // namespace prumo::win32
