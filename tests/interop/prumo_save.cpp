// Runs Prumo's save from the command line, with the real Windows layer, so that the files
// it writes can be handed to a real OpenVPN:
//   prumo-save ROLE ROOT ADDRESS PORT EXECUTABLE
// ROLE is servidor or cliente1 to cliente10; the bundle is found as Prumo.exe finds it.
#include <windows.h>

#include <cstdio>
#include <string>

#include "setup/commands/save.h"
#include "setup/text/errors.h"
#include "setup/text/strings.h"
#include "win32/platform_win32.h"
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

    Console console;
    NoLog log;
    win32::Win32Machine machine(console, log, win32::BundleFolder());
    Platform& platform = machine.platform();
    try {
        return Save(state, platform) == SaveOutcome::Finished ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", DefaultErrorText(error.what()).c_str());
        return 1;
    }
}
