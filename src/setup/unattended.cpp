#include "unattended.h"

#include "errors.h"
#include "state.h"
#include "texts.h"

namespace prumo {
namespace {

int Run(const UnattendedOptions& options, Platform& platform, const RunContext& context)
{
    // SYSTEM's own Run key starts nothing for the people who log on.
    if (context.localSystem && !options.todos) {
        platform.messages.Show(MessageKind::Warning, texts::kUsageNeedsTodos);
        return kExitUsage;
    }

    SetupState state;
    DetectDefaultInstallation(state, platform.files, platform.registry);
    if (options.openvpn)
        state.executablePath = *options.openvpn;  // taken as a typed path: the installation follows it
    ChooseRole(state, options.role);
    state.serverAddress = options.servidor;
    state.port = options.porta;
    state.autostartHive = options.todos ? Hive::LocalMachine : Hive::CurrentUser;
    state.startGui = !context.serviceSession;

    try {
        return ExitCodeOf(Save(state, platform));
    } catch (const SetupError& error) {
        platform.messages.Show(MessageKind::Error, DefaultErrorText(error.what()));
        return kExitFailed;
    }
}

}  // namespace

int ExitCodeOf(SaveOutcome outcome)
{
    switch (outcome) {
    case SaveOutcome::Finished: return kExitDone;
    case SaveOutcome::Stopped: return kExitInvalid;
    case SaveOutcome::NotConnected: return kExitNotConnected;
    }
    return kExitFailed;
}

int RunUnattended(const UnattendedOptions& options, Platform& platform, const RunContext& context)
{
    const int code = Run(options, platform, context);
    platform.log.Note(texts::NoteResult(code));
    return code;
}

}  // namespace prumo
