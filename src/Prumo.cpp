// Prumo: prepares an OpenVPN installation as the server of a small private network or as
// one of its ten clients.
#include <windows.h>

#include <commctrl.h>

#include "unattended_main.h"
#include "win32/program.h"
#include "win32/system_dlls.h"
#include "win32/test_hooks.h"
#include "window/main_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    prumo::win32::hooks::Trace("entry");
    // The program runs elevated: DLLs come from System32 only, never from beside it.
    prumo::win32::RestrictDllSearch();
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);

    // With arguments, the save runs unattended, for deployment tools: no window at all.
    if (const std::optional<int> code = prumo::RunFromCommandLine()) {
        prumo::win32::hooks::Trace("return");
        return *code;
    }

    // The common controls are loaded here, for the window only, and only the standard classes
    // the form uses. COM and crypt32 are not: they are loaded once the window is up and idle,
    // for the save.
    INITCOMMONCONTROLSEX common{sizeof(common), ICC_STANDARD_CLASSES};
    if (const auto initialise = prumo::win32::loaded::InitCommonControlsEx())
        initialise(&common);

    prumo::TForm1 Form1(instance, prumo::win32::ApplicationTitle());
    if (!Form1.Show(showCommand))
        return 0;
    MSG message;
    bool loading = false;
    for (;;) {
        // The first time nothing is left to handle, painting included, the window is up.
        if (!loading && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            prumo::win32::LoadSaveDllsInBackground();
            loading = true;
        }
        if (GetMessageW(&message, nullptr, 0, 0) <= 0)
            break;
        if (!IsDialogMessageW(Form1.Handle(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
