// The role's credential items as a save takes them from the bundle.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "credential_bundle.h"

namespace prumo {

// Largest bundle item taken: a certificate with its text dump is about 8 kB.
inline constexpr std::size_t kMaxItemBytes = 1024 * 1024;

// The bytes of a bundle item, checked to be there, a file, not empty, not too large and
// holding a PEM block; throws SetupError naming the item otherwise.
std::string ReadItem(CredentialBundle& bundle, int item);

// True when some line of the bytes starts a PEM block ("-----BEGIN ").
bool HoldsPemBlock(std::string_view bytes);

}  // namespace prumo
