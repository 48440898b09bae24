#include "set_change.h"

#include <algorithm>

#include "setup/model/config_files.h"
#include "setup/model/paths.h"
#include "setup/model/roles.h"
#include "setup/text/strings.h"

namespace prumo {
namespace {

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The names of every file a save or removal writes: the profiles and credential files of
// every role.
bool IsOwnFileName(std::string_view name)
{
    if (SameIgnoringCase(name, AuthorityCredential().fileName))
        return true;
    for (const RoleOption& option : kRoleOptions) {
        const Role role = RoleOfOption(option);
        if (SameIgnoringCase(name, ProfileFileName(role.server, role.clientId)))
            return true;
        for (const CredentialFile& file : RoleCredentials(role.server, role.clientId, role.credentialIndex)) {
            if (SameIgnoringCase(name, file.fileName))
                return true;
        }
    }
    return false;
}

// Whether the path is plainly written: a full path, with no "." or ".." step and no forward
// slash, so that its text names the file it opens.
bool IsPlainFullPath(std::string_view path)
{
    if (!IsFullPath(path) || path.find('/') != std::string_view::npos)
        return false;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find('\\', at), path.size());
        const std::string_view step = path.substr(at, end - at);
        if (step == "." || step == "..")
            return false;
        at = end + 1;
    }
    return true;
}

// The folder is one of the scope's, by its text; or, on this machine's fixed disks, by its
// identity (a journal is read before anything it names is trusted: no share it names is
// opened).
bool InScopeFolder(std::string_view target, const SetScope& scope, FileSystem& files)
{
    const std::string folder(FolderPart(target));
    for (const std::string& allowed : scope.folders) {
        if (SamePathText(folder, allowed))
            return true;
    }
    if (!IsDrivePath(folder) || !files.OnFixedDisk(folder))
        return false;
    const std::string identity = files.Identity(folder);
    for (const std::string& allowed : scope.folders) {
        if (!identity.empty() && identity == files.Identity(allowed))
            return true;
    }
    return false;
}

}  // namespace

bool IsOwnFile(std::string_view path, const SetScope& scope, FileSystem& files)
{
    return IsPlainFullPath(path) && IsOwnFileName(FileNamePart(path)) && InScopeFolder(path, scope, files);
}

bool IsSideName(std::string_view side, std::string_view target, std::string_view extension)
{
    if (!side.starts_with(target) || !side.ends_with(extension) || side.size() <= target.size() + extension.size())
        return false;
    const std::string_view middle = side.substr(target.size(), side.size() - target.size() - extension.size());
    const std::size_t dash = middle.find('-');
    return middle.front() == '.' && dash != std::string_view::npos && AllDigits(middle.substr(1, dash - 1)) &&
           AllDigits(middle.substr(dash + 1));
}

std::string JournalFields(std::string_view word, std::initializer_list<std::string_view> fields)
{
    std::string line(word);
    for (const std::string_view field : fields) {
        line += '\t';
        line += field;
    }
    return line;
}

}  // namespace prumo
