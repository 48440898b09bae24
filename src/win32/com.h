// COM for the adapters that need it (the firewall, the desktop's shell): an interface pointer
// owned once, COM set up on the calling thread for a scope, the strings and variants the calls
// pass, and an HRESULT told as the tool tells errors. COM's DLLs are loaded when first used
// (system_dlls.h), never by the window's start.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

#include "setup/text/errors.h"

namespace prumo::win32 {

// An interface pointer released when its owner goes.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { Reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}

    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }
    // Where a call puts a new pointer; the one held before is released.
    Interface** Receive()
    {
        Reset();
        return &pointer_;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
    void Reset()
    {
        if (pointer_)
            std::exchange(pointer_, nullptr)->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

// COM on this thread for the scope, in the model asked for (COINIT_...); a thread already in
// COM in another model keeps it, which serves as well.
class ComScope {
public:
    explicit ComScope(DWORD model);
    ~ComScope();
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    // S_OK when COM can be used on this thread; otherwise why not.
    HRESULT Result() const { return result_ == RPC_E_CHANGED_MODE ? S_OK : result_; }

private:
    HRESULT result_;
};

// CoCreateInstance.
HRESULT CreateInstance(const CLSID& type, DWORD context, const IID& wanted, void** made);

// A BSTR, freed when it goes.
class Bstr {
public:
    explicit Bstr(std::wstring_view text = {});
    ~Bstr();
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return value_; }
    BSTR* Receive() { return &value_; }
    // Whether the text asked for was made (an empty one needs nothing).
    bool Made() const { return value_ || empty_; }
    std::string Text() const;

private:
    BSTR value_ = nullptr;
    bool empty_ = true;
};

// A string VARIANT, freed when it goes.
class TextVariant {
public:
    explicit TextVariant(std::wstring_view text);
    ~TextVariant();
    TextVariant(const TextVariant&) = delete;
    TextVariant& operator=(const TextVariant&) = delete;

    const VARIANT& Get() const { return value_; }
    bool Made() const { return value_.bstrVal != nullptr; }

private:
    VARIANT value_;
};

// A COM error as the tool tells it: a Windows error wrapped in an HRESULT gets that error's
// text; another the system's text for the HRESULT, or its number.
SystemError ComError(HRESULT result);

}  // namespace prumo::win32
