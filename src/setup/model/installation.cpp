/*
 * Finds the OpenVPN installation from what the installer recorded in the registry, trying the
 * 32-bit view when the native one has nothing and then the default folder.
 * DetectDefaultInstallation keeps the first candidate root whose openvpn-gui.exe exists.
 */
#include "installation.h"

#include "setup/text/strings.h"

namespace prumo {

std::vector<std::pair<std::string, std::string>> InstallerValues(Registry& registry)
{
    std::vector<std::pair<std::string, std::string>> values = registry.ReadStrings(Hive::LocalMachine, kInstallerKey);
    // An empty list, from a missing key or one without strings, is what sends the read to the
    // 32-bit view.
    if (values.empty())
        values = registry.ReadStrings(Hive::LocalMachine32, kInstallerKey);
    return values;
}

std::string InstallerValue(Registry& registry, std::string_view name)
{
    for (const auto& [valueName, data] : InstallerValues(registry)) {
        if (SameIgnoringCase(valueName, name))
            return data;
    }
    return {};
}

std::string ExecutableOf(std::string_view root)
{
    return std::string(root) + kBinFolder + "\\" + kExecutableName;
}

std::vector<std::string> InstallationCandidates(Registry& registry)
{
    std::vector<std::string> roots;
    for (const auto& [name, folder] : InstallerValues(registry)) {
        std::string_view root = folder;
        while (root.ends_with('\\'))
            root.remove_suffix(1);
        // Only the default value (name "") gives a root. Trailing backslashes are cut so
        // ExecutableOf does not double them.
        if (name.empty() && !root.empty())
            roots.emplace_back(root);
    }
    // The default root is always tried last, even when it equals the recorded one.
    roots.emplace_back(kDefaultRoot);
    return roots;
}

void DetectDefaultInstallation(SetupState& state, FileSystem& files, Registry& registry)
{
    // Cleared first, so installRoot ends up empty when no candidate's executable exists.
    state.installRoot.clear();
    state.clientId.clear();
    for (const std::string& root : InstallationCandidates(registry)) {
        const std::string executable = ExecutableOf(root);
        if (!files.FileExists(executable))
            continue;
        state.executablePath = executable;
        state.browseEnabled = false;
        state.installRoot = root;
        state.rootDerivedFrom = executable;
        return;
    }
}

}  // namespace prumo
