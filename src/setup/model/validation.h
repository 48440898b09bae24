// The rules a state must keep before a save.
#pragma once

#include <optional>

#include "roles.h"
#include "setup/ports/file_system.h"
#include "setup/ports/message_boxes.h"
#include "state.h"

namespace prumo {

// The first rule the state breaks for a save, as the warning to show, or nullptr.
const char* SaveProblem(const SetupState& state, FileSystem& files);

// Checks the state before a save; shows the warning of a broken rule and returns nothing,
// or returns the role to save.
std::optional<Role> ValidateForSave(const SetupState& state, FileSystem& files, MessageBoxes& messages);

}  // namespace prumo
