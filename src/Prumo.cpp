// Prumo: prepares an OpenVPN installation as the server of a small private network or as
// one of its ten clients.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "UPrincipal.h"
#include "unattended_main.h"
#include "win32/system_dlls.h"
#include "win32/program.h"
#include "win32/trace.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    prumo::win32::Trace("entry");
    // The program runs elevated: DLLs come from System32 only, never from beside it.
    prumo::win32::RestrictDllSearch();
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);

    // With arguments, the save runs unattended, for deployment tools: no window at all.
    if (const std::optional<int> code = prumo::RunFromCommandLine()) {
        prumo::win32::Trace("return");
        return *code;
    }

    // The shell, which starts OpenVPN GUI, and the file dialog ask for COM on the window's thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    // The common controls are loaded here, for the window only.
    INITCOMMONCONTROLSEX common{sizeof(common), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    if (const auto initialise =
            prumo::win32::CommonControlsFunction<decltype(&InitCommonControlsEx)>("InitCommonControlsEx"))
        initialise(&common);

    {
        prumo::TForm1 Form1(instance, prumo::win32::ApplicationTitle());
        if (Form1.Show(showCommand)) {
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                if (!IsDialogMessageW(Form1.Handle(), &message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
        }
    }

    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}
