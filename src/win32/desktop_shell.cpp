#include "desktop_shell.h"

#include <windows.h>

#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <optional>
#include <utility>

#include "com.h"
#include "handles.h"
#include "test_hooks.h"
#include "text.h"

namespace prumo::win32 {
namespace {

// The desktop's view, as a script would reach it: its shell's IShellDispatch2.
HRESULT DesktopShellDispatch(ComPtr<IShellDispatch2>& shell)
{
    ComPtr<IShellWindows> windows;
    HRESULT result = CreateInstance(CLSID_ShellWindows, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.ReceiveVoid());
    if (FAILED(result))
        return result;
    VARIANT none{};
    long window = 0;
    ComPtr<IDispatch> desktop;
    result = windows->FindWindowSW(&none, &none, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.Receive());
    if (result != S_OK)  // S_FALSE: no window stands for the desktop
        return FAILED(result) ? result : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    ComPtr<IServiceProvider> services;
    if (FAILED(result = desktop->QueryInterface(IID_IServiceProvider, services.ReceiveVoid())))
        return result;
    ComPtr<IShellBrowser> browser;
    if (FAILED(result = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.ReceiveVoid())))
        return result;
    ComPtr<IShellView> view;
    if (FAILED(result = browser->QueryActiveShellView(view.Receive())))
        return result;
    ComPtr<IDispatch> background;
    if (FAILED(result = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.ReceiveVoid())))
        return result;
    ComPtr<IShellFolderViewDual> folderView;
    if (FAILED(result = background->QueryInterface(IID_IShellFolderViewDual, folderView.ReceiveVoid())))
        return result;
    ComPtr<IDispatch> application;
    if (FAILED(result = folderView->get_Application(application.Receive())))
        return result;
    return application->QueryInterface(IID_IShellDispatch2, shell.ReceiveVoid());
}

SystemError Execute(IShellDispatch2& shell, const std::wstring& executable, const std::wstring& parameters,
                    const std::wstring& directory)
{
    const Bstr file(executable);
    const TextVariant arguments(parameters);
    const TextVariant folder(directory);
    const TextVariant operation(L"");
    VARIANT show{};
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    HRESULT result = E_OUTOFMEMORY;
    if (file.get() && arguments.Made() && folder.Made() && operation.Made())
        result = shell.ShellExecute(file.get(), arguments.Get(), folder.Get(), operation.Get(), show);
    return FAILED(result) ? ComError(result) : SystemError{};
}

// How long the owner waits, when it goes, for the thread to let the shell go: one still
// waiting for a shell that is slow to answer ends with the process anyway.
constexpr DWORD kUnusedThreadWaitMs = 5000;

}  // namespace

// What the owner and the thread share; each holds it, so either may go first.
struct DesktopShellThread {
    UniqueHandle asked{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle answered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Set before `asked`: the program to start, or nothing when the owner goes without one.
    struct Request {
        std::wstring executable, parameters, folder;
    };
    std::optional<Request> request;
    // Set before `answered`.
    SystemError result;
};

namespace {

DWORD WINAPI ShellThreadMain(void* data)
{
    const std::shared_ptr<DesktopShellThread> shared(*static_cast<std::shared_ptr<DesktopShellThread>*>(data));
    delete static_cast<std::shared_ptr<DesktopShellThread>*>(data);
    // Released, and COM with them, after the answer: the owner does not wait for that.
    // In the multithreaded apartment: the shell is reached across processes, and a
    // single-threaded apartment would make a window for nothing.
    const ComScope com(COINIT_MULTITHREADED);
    ComPtr<IShellDispatch2> shell;
    const HRESULT found = SUCCEEDED(com.Result()) ? DesktopShellDispatch(shell) : com.Result();
    WaitForSingleObject(shared->asked.get(), INFINITE);
    if (shared->request) {
        if (FAILED(found))
            shared->result = ComError(found);
        else
            shared->result = Execute(*shell.get(), shared->request->executable, shared->request->parameters,
                                     shared->request->folder);
    }
    SetEvent(shared->answered.get());
    return 0;
}

}  // namespace

DesktopShell::DesktopShell()
{
    if (hooks::NoDesktopShell())
        return;
    auto shared = std::make_shared<DesktopShellThread>();
    if (!shared->asked || !shared->answered) {
        startError_ = LastError();
        return;
    }
    auto* handed = new std::shared_ptr<DesktopShellThread>(shared);
    thread_.reset(CreateThread(nullptr, 0, ShellThreadMain, handed, 0, nullptr));
    if (!thread_) {
        startError_ = LastError();
        delete handed;
        return;
    }
    shared_ = std::move(shared);
}

DesktopShell::~DesktopShell()
{
    if (!thread_)
        return;
    SetEvent(shared_->asked.get());  // nothing asked yet: the thread ends without starting anything
    WaitForSingleObject(thread_.get(), kUnusedThreadWaitMs);
}

SystemError DesktopShell::Launch(const std::wstring& executable, const std::wstring& parameters,
                                 const std::wstring& folder)
{
    if (hooks::NoDesktopShell())
        return Error(ERROR_NOT_FOUND);
    if (!shared_)
        return startError_;
    if (WaitForSingleObject(shared_->asked.get(), 0) == WAIT_OBJECT_0)
        return Error(ERROR_INVALID_FUNCTION);  // asked once already
    shared_->request.emplace(DesktopShellThread::Request{executable, parameters, folder});
    SetEvent(shared_->asked.get());
    if (WaitForSingleObject(shared_->answered.get(), kAnswerWaitMs) != WAIT_OBJECT_0)
        return Error(ERROR_TIMEOUT);
    return shared_->result;
}

}  // namespace prumo::win32
