/*
 * Works out the two folders OpenVPN GUI reads profiles from and tests a folder against them.
 * FindGuiFolders reads each registry value by name, ignoring case, and falls back to defaults. It
 * expands the account's folder and then makes both folders absolute. GuiLists and
 * UnlistedProfileText compare folders through Comparable, so case and trailing backslashes make no
 * difference.
 */
#include "gui_folders.h"

#include "fill_in.h"
#include "installation.h"
#include "roles.h"
#include "texts.h"

namespace prumo {
namespace {

// The value of `name` under the key, empty when there is none.
std::string ValueOf(Registry& registry, Hive hive, const std::string& key, std::string_view name)
{
    // The first value whose name matches, ignoring ASCII case, wins, so "Config_Dir" finds
    // config_dir.
    for (const auto& [valueName, data] : registry.ReadStrings(hive, key)) {
        if (AsciiLower(valueName) == AsciiLower(name))
            return data;
    }
    return {};
}

std::string Absolute(FileSystem& files, const std::string& folder)
{
    std::string full;
    // A failed FullFolderPath gives a true SystemError; the folder is then kept as given rather
    // than left empty.
    if (files.FullFolderPath(folder, full))
        return folder;
    return full;
}

// The folder as compared: lower case, without trailing backslashes (a drive root keeps its own).
std::string Comparable(std::string_view folder)
{
    // The size limit of 3 keeps a drive root's backslash: "C:\" stays "c:\", while "C:\a\\"
    // becomes "c:\a".
    while (folder.size() > 3 && folder.ends_with('\\'))
        folder.remove_suffix(1);
    return AsciiLower(folder);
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
    // Only one level down counts: with gui "c:\cfg", "c:\cfg\work" matches but "c:\cfg\work\x"
    // does not.
    return own.starts_with(prefix) && own.find('\\', prefix.size()) == std::string::npos &&
           own.size() > prefix.size();
}

}  // namespace

GuiFolders FindGuiFolders(Registry& registry, GuiSession& gui, FileSystem& files)
{
    GuiFolders folders;
    folders.machine = ValueOf(registry, Hive::LocalMachine, kInstallerKey, kConfigDirValue);
    if (folders.machine.empty()) {
        std::string root = ValueOf(registry, Hive::LocalMachine, kInstallerKey, "");
        if (root.empty())
            root = kDefaultRoot;
        // For example, root "D:\OpenVPN" gives "D:\OpenVPN\config"; a root that already ends in a
        // backslash gets no second one.
        folders.machine = root + (root.ends_with('\\') ? "" : "\\") + "config";
    }
    folders.account = ValueOf(registry, Hive::CurrentUser, kGuiSettingsKey, kConfigDirValue);
    if (folders.account.empty())
        folders.account = kDefaultAccountFolder;
    // Expansion comes before Absolute, so "%USERPROFILE%\..." is not resolved as a relative
    // folder.
    folders.account = gui.Expand(folders.account);
    folders.machine = Absolute(files, folders.machine);
    folders.account = Absolute(files, folders.account);
    return folders;
}

bool GuiLists(const GuiFolders& gui, std::string_view folder)
{
    return SameOrChild(gui.machine, std::string(folder)) || SameOrChild(gui.account, std::string(folder));
}

std::optional<std::string> UnlistedProfileText(const GuiFolders& gui, std::string_view folder,
                                               std::string_view profile)
{
    if (GuiLists(gui, folder))
        return std::nullopt;
    // Equal folders are named once; otherwise both go into kGuiFoldersTwo.
    const std::string looked = Comparable(gui.machine) == Comparable(gui.account)
                                   ? gui.machine
                                   : FillIn(texts::kGuiFoldersTwo, {gui.machine, gui.account});
    return FillIn(texts::kProfileFolderUnlisted, {profile, folder, looked, folder, gui.machine});
}

}  // namespace prumo
