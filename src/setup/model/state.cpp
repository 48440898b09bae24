/*
 * Updates a SetupState on clicks in the role group and on choices of the executable. The root is
 * derived again only when the executable path differs from rootDerivedFrom.
 */
#include "state.h"

#include "paths.h"
#include "setup/text/strings.h"

namespace prumo {

void ChooseRole(SetupState& state, std::optional<std::size_t> clicked)
{
    // A click outside the options keeps the earlier check.
    if (clicked && *clicked < kRoleOptions.size())
        state.checkedOption = clicked;
    if (state.ServerChecked()) {
        state.addressVisible = false;
        return;
    }
    state.addressVisible = true;
    // A click on the background keeps the last client's identifier and index.
    if (clicked && *clicked != kServerOption && *clicked < kRoleOptions.size()) {
        const RoleOption& option = kRoleOptions[*clicked];
        state.credentialIndex = option.tag;
        state.clientId = AsciiLower(option.caption);
    }
}

void ChooseExecutable(SetupState& state, const std::string& chosen, FileSystem& files)
{
    state.executablePath = chosen;
    // If this throws, installRoot and rootDerivedFrom keep their earlier values, while the path
    // already shows the new file.
    state.installRoot = RootOfExecutable(state.executablePath, files);
    state.rootDerivedFrom = state.executablePath;
}

void UseTypedExecutable(SetupState& state, FileSystem& files)
{
    if (state.executablePath == state.rootDerivedFrom)
        return;
    state.installRoot = RootOfExecutable(state.executablePath, files);
    state.rootDerivedFrom = state.executablePath;
}

}  // namespace prumo
