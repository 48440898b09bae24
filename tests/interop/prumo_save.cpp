// Runs Prumo's save from the command line, with the real Windows layer, so that the files
// it writes can be handed to a real OpenVPN:
//   prumo-save ROLE ROOT ADDRESS PORT EXECUTABLE
// ROLE is servidor or cliente1 to cliente10; the bundle is found as Prumo.exe finds it.
#include <windows.h>

#include <cstdio>
#include <string>

#include "setup/errors.h"
#include "setup/save.h"
#include "setup/strings.h"
#include "win32/bundle.h"
#include "win32/credential_reader.h"
#include "win32/files.h"
#include "win32/firewall.h"
#include "win32/launcher.h"
#include "win32/openvpn_gui.h"
#include "win32/system_time.h"
#include "win32/registry.h"
#include "win32/service_control.h"
#include "win32/text.h"

namespace {

struct Console : prumo::MessageBoxes {
    void Show(prumo::MessageKind, const std::string& text) override { std::printf("%s\n", text.c_str()); }
};

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    using namespace prumo;
    if (argc != 6) {
        std::fprintf(stderr, "usage: prumo-save ROLE ROOT ADDRESS PORT EXECUTABLE\n");
        return 2;
    }
    const std::string role = win32::Narrow(argv[1]);
    std::optional<std::size_t> option;
    for (std::size_t i = 0; i < kRoleOptions.size(); ++i) {
        if (AsciiLower(kRoleOptions[i].caption) == role)
            option = i;
    }
    if (!option) {
        std::fprintf(stderr, "unknown role %s\n", role.c_str());
        return 2;
    }

    SetupState state;
    state.installRoot = win32::Narrow(argv[2]);
    state.serverAddress = win32::Narrow(argv[3]);
    state.port = win32::Narrow(argv[4]);
    state.executablePath = win32::Narrow(argv[5]);
    ChooseRole(state, option);
    // Only the files count here: OpenVPN GUI is not handed the profile (nor asked whether it
    // lists this scratch installation's config).
    state.startGui = false;

    win32::Win32FileSystem files;
    win32::FolderBundle bundle(win32::BundleFolder());
    win32::Win32Registry registry;
    win32::Win32Launcher launcher;
    win32::Win32GuiSession gui;
    win32::Win32Pause pause;
    Console console;
    NoLog log;
    win32::Win32Firewall firewall;
    win32::Win32AutomaticService service(L"OpenVPNService");
    win32::Win32CredentialReader credentials;
    win32::Win32Calendar calendar;
    Platform platform{files,   bundle,   registry, launcher,    gui,      pause,
                      console, log,      firewall, service,     credentials, calendar,
                      win32::ProcessTag()};
    try {
        return Save(state, platform) == SaveOutcome::Finished ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", DefaultErrorText(error.what()).c_str());
        return 1;
    }
}
