/*
 * Runs a save: after validation, the CA and the role's credential files are written from the
 * bundle, the profile is written around them and replaced, then the Run value is set and OpenVPN
 * GUI launched. Each file goes through a pending file whose Replace puts it in place. A failure
 * throws SetupError with the text to show, so no later step runs; a validation warning returns
 * Stopped instead.
 */
#include "save.h"

#include <memory>
#include <vector>

#include "errors.h"
#include "paths.h"
#include "profile.h"
#include "texts.h"

namespace prumo {
namespace {

// Names the path and the system's reason, its trailing full stops removed.
[[noreturn]] void ThrowCannotCreate(const std::string& path, const SystemError& error)
{
    throw SetupError(texts::CannotCreateFile(path, WithoutTrailingStops(error.text)));
}

// The profile, written line by line into a new file that takes the profile's place when
// closed. Left unclosed, the new file is dropped and the old profile stays.
class ProfileWriter {
public:
    ProfileWriter(std::string path, FileSystem& files) : path_(std::move(path))
    {
        // A path longer than kMaxProfilePath UTF-16 units is reported as kInvalidFileName before
        // the system is asked.
        if (Utf16Length(path_) > kMaxProfilePath)
            Fail(kInvalidFileName);
        // A profile another program holds stops the save here, before the role's own
        // files are placed, rather than at the final replace.
        if (const SystemError error = files.CheckReplaceable(path_))
            Fail(error.code);
        if (const SystemError error = files.Create(path_, Protection::Inherited, file_))
            Fail(error.code);
    }

    void WriteLines(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines) {
            // Each line gets its CR LF here, so the file matches what ProfileBytes builds from the
            // same lines.
            if (const SystemError error = file_->Write(line + "\r\n"))
                Fail(error.code);
        }
    }

    void Close()
    {
        // Finish comes first; a failure there throws before Replace, leaving the old profile.
        if (const SystemError error = file_->Finish())
            Fail(error.code);
        if (const SystemError error = file_->Replace())
            Fail(error.code);
    }

private:
    // Every profile failure becomes the text ProfileErrorText makes from the code and this path.
    [[noreturn]] void Fail(ErrorCode code) const { throw SetupError(ProfileErrorText(code, path_)); }

    std::string path_;
    std::unique_ptr<PendingFile> file_;
};

}  // namespace

void DeployCredential(SetupState& state, Platform& platform, int item, const std::string& fileName,
                      Protection protection)
{
    const std::optional<std::string> bytes = platform.bundle.Read(item);
    if (!bytes)
        throw SetupError(texts::ResourceNotFound(item));

    // The target is kept in state.arqtemp, so it names the last file a save tried to place.
    state.arqtemp = ConfigFilePath(state.s_caminho_conf, fileName);
    std::unique_ptr<PendingFile> file;
    if (const SystemError error = platform.files.Create(state.arqtemp, protection, file))
        ThrowCannotCreate(state.arqtemp, error);
    // A failed Write skips Finish through the short-circuit; either failure shows the generic
    // stream error, not the system's reason.
    if (file->Write(*bytes) || file->Finish())
        throw SetupError(texts::kStreamWriteError);
    if (const SystemError error = file->Replace())
        ThrowCannotCreate(state.arqtemp, error);
}

SaveOutcome Save(SetupState& state, Platform& platform)
{
    const std::optional<Role> role = ValidateForSave(state, platform.messages);
    if (!role)
        return SaveOutcome::Stopped;
    const bool server = role->server;

    const std::string profilePath =
        ConfigFilePath(state.s_caminho_conf, ProfileFileName(server, state.s_idCliente));

    DeployCredential(state, platform, 1, "ca.crt", Protection::Inherited);

    ProfileWriter profile(profilePath, platform.files);
    profile.WriteLines(CommonBlock());
    // The role's files are placed between the two blocks while the new profile is still pending,
    // so a failure here leaves the old profile in place.
    for (const CredentialFile& credential : RoleCredentials(server, state.s_idCliente, state.i_tag)) {
        DeployCredential(state, platform, credential.item, credential.fileName,
                         credential.privateKey ? Protection::PrivateKey : Protection::Inherited);
    }
    profile.WriteLines(server ? ServerBlock(state.s_caminho_conf, state.edPorta)
                              : ClientBlock(state.s_caminho_conf, state.s_idCliente, state.edIP, state.edPorta));
    profile.Close();

    platform.pause.Sleep(kPauseBeforeAutostart);

    const RegistryFailure failure = platform.registry.SetCurrentUserString(
        texts::kRunKey, texts::kRunValue, AutostartCommand(state.edCaminhoExe, server, state.s_idCliente));
    const std::string reason = WithoutTrailingStops(failure.error.text);
    switch (failure.step) {
    case RegistryFailure::Step::None: break;
    // CreateKey names the Run key in the message, SetValue the value.
    case RegistryFailure::Step::CreateKey: throw SetupError(texts::FailedToCreateKey(texts::kRunKey, reason));
    case RegistryFailure::Step::SetValue: throw SetupError(texts::FailedToSetData(texts::kRunValue, reason));
    }

    // A failed launch throws the launcher's own text; the confirmation is shown only after every
    // step succeeded.
    if (const SystemError error =
            platform.launcher.Launch(state.edCaminhoExe, LaunchParameters(server, state.s_idCliente)))
        throw SetupError(error.text);

    platform.messages.Show(MessageKind::Confirmation, texts::kSaved);
    return SaveOutcome::Finished;
}

}  // namespace prumo
