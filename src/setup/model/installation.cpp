#include "installation.h"

namespace prumo {

std::string ExecutableOf(std::string_view root)
{
    return std::string(root) + kBinFolder + "\\" + kExecutableName;
}

std::vector<std::string> InstallationCandidates(Registry& registry)
{
    std::vector<std::string> roots;
    for (const auto& [name, folder] : registry.ReadStrings(Hive::LocalMachine, kInstallerKey)) {
        std::string_view root = folder;
        while (root.ends_with('\\'))
            root.remove_suffix(1);
        if (name.empty() && !root.empty())
            roots.emplace_back(root);
    }
    roots.emplace_back(kDefaultRoot);
    return roots;
}

void DetectDefaultInstallation(SetupState& state, FileSystem& files, Registry& registry)
{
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
