#include "gui_folders.h"

#include "setup/model/installation.h"
#include "setup/model/paths.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {
namespace {

// The value of `name` under the key, empty when there is none.
std::string ValueOf(Registry& registry, Hive hive, const std::string& key, std::string_view name)
{
    for (const auto& [valueName, data] : registry.ReadStrings(hive, key)) {
        if (SameIgnoringCase(valueName, name))
            return data;
    }
    return {};
}

// A full path without "." or ".." steps; anything else as it is.
std::string Canonical(FileSystem& files, const std::string& folder)
{
    std::string full;
    if (!IsFullPath(folder) || files.FullFolderPath(folder, full))
        return folder;
    return full;
}

// The folder as compared: folded as the file system folds case, without trailing backslashes
// (a drive root keeps its own).
std::string Comparable(std::string_view folder)
{
    while (folder.size() > 3 && folder.ends_with('\\'))
        folder.remove_suffix(1);
    return FoldedPath(folder);
}

bool SameOrChild(const std::string& guiFolder, const std::string& folder)
{
    const std::string gui = Comparable(guiFolder);
    const std::string own = Comparable(folder);
    if (gui.empty())
        return false;
    if (own == gui)
        return true;
    const std::string prefix = gui.ends_with('\\') ? gui : gui + "\\";
    return own.starts_with(prefix) && own.find('\\', prefix.size()) == std::string::npos &&
           own.size() > prefix.size();
}

// The value of one variable of the account's environment as its log-on set it: USERPROFILE is
// its profile folder (where the system records it, with the system's own variables such as
// %SystemDrive% expanded); any variable is taken from the values its log-on left in its hive,
// else from its own variables there. A value that names another variable, or a variable told
// nowhere, is not known.
std::optional<std::string> VariableOf(Registry& registry, GuiSession& gui, const std::string& sid,
                                      const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    if (SameIgnoringCase(name, "userprofile")) {
        const std::string profile =
            gui.Expand(ValueOf(registry, Hive::LocalMachine, kProfileListKey + sid, kProfilePathValue));
        if (!profile.empty() && profile.find('%') == std::string::npos)
            return profile;
    }
    for (const char* key : {kLogOnEnvironmentKey, kAccountEnvironmentKey}) {
        const std::string value = ValueOf(registry, Hive::OfAccount(sid), key, name);
        if (!value.empty())
            return value.find('%') == std::string::npos ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

// The text with each %NAME% replaced as the account's environment holds it; nothing when one
// is not known. A lone "%" stays as written, as the system leaves it.
std::optional<std::string> ExpandAs(Registry& registry, GuiSession& gui, const std::string& sid,
                                    const std::string& text)
{
    std::string expanded;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = text.find('%', at);
        const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) {
            expanded += text.substr(at);
            return expanded;
        }
        const std::optional<std::string> value = VariableOf(registry, gui, sid, text.substr(open + 1, close - open - 1));
        if (!value)
            return std::nullopt;
        expanded += text.substr(at, open - at);
        expanded += *value;
        at = close + 1;
    }
}

}  // namespace

GuiFolders FindGuiFolders(Registry& registry, GuiSession& gui, FileSystem& files)
{
    // OpenVPN GUI reads the settings and the environment of the person at the desktop.
    const std::optional<Account> desktop = gui.OtherDesktopAccount();
    const auto expand = [&](const std::string& text) {
        return desktop ? ExpandAs(registry, gui, desktop->sid, text) : std::optional(gui.Expand(text));
    };

    GuiFolders folders;
    if (desktop)
        folders.otherAccount = desktop->name.empty() ? desktop->sid : desktop->name;
    const std::string machine = InstallerValue(registry, kConfigDirValue);
    if (machine.empty()) {
        std::string root = InstallerValue(registry, "");
        if (root.empty())
            root = kDefaultRoot;
        folders.machine = root + (root.ends_with('\\') ? "" : "\\") + "config";
    } else {
        folders.machine = expand(machine).value_or(machine);
        if (!IsFullPath(folders.machine)) {
            folders.notFull = machine;
            folders.machineNotFull = true;
        }
    }
    folders.machine = Canonical(files, folders.machine);

    std::string account =
        ValueOf(registry, desktop ? Hive::OfAccount(desktop->sid) : Hive::CurrentUser, kGuiSettingsKey, kConfigDirValue);
    if (account.empty())
        account = kDefaultAccountFolder;
    if (const std::optional<std::string> expanded = expand(account)) {
        folders.account = Canonical(files, *expanded);
        if (!IsFullPath(folders.account) && folders.notFull.empty())
            folders.notFull = account;
        folders.accountUnknown = !IsFullPath(folders.account);
    } else {
        folders.account = account;
        folders.accountUnknown = true;
    }
    return folders;
}

std::optional<std::string> GuiLogFolder(Registry& registry, GuiSession& gui)
{
    const std::optional<Account> desktop = gui.OtherDesktopAccount();
    std::string folder =
        ValueOf(registry, desktop ? Hive::OfAccount(desktop->sid) : Hive::CurrentUser, kGuiSettingsKey, kLogDirValue);
    if (folder.empty())
        folder = kDefaultAccountLogFolder;
    return desktop ? ExpandAs(registry, gui, desktop->sid, folder) : std::optional(gui.Expand(folder));
}

std::string ServiceLogFolder(Registry& registry, GuiSession& gui, const std::string& root)
{
    const std::string recorded = InstallerValue(registry, kLogDirValue);
    return recorded.empty() ? root + "\\log" : gui.Expand(recorded);
}

bool GuiLists(const GuiFolders& gui, std::string_view folder)
{
    return (!gui.machineNotFull && SameOrChild(gui.machine, std::string(folder))) ||
           (!gui.accountUnknown && SameOrChild(gui.account, std::string(folder)));
}

std::optional<std::string> UnlistedProfileText(const GuiFolders& gui, std::string_view folder,
                                               std::string_view profile)
{
    if (GuiLists(gui, folder))
        return std::nullopt;
    if (!gui.notFull.empty())
        return FillIn(texts::kGuiFolderNotFull, {profile, folder, gui.notFull, folder});
    if (gui.accountUnknown)
        return FillIn(texts::kProfileFolderUnknown,
                      {profile, folder, gui.machine, gui.otherAccount, gui.account, folder, gui.machine});
    const std::string looked = Comparable(gui.machine) == Comparable(gui.account)
                                   ? gui.machine
                                   : FillIn(texts::kGuiFoldersTwo, {gui.machine, gui.account});
    return FillIn(texts::kProfileFolderUnlisted, {profile, folder, looked, folder, gui.machine});
}

}  // namespace prumo
