// The log-on start: OpenVPN GUI's own Run value beside ours.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prumo {

// The Run values, other than ours (`ownName`), that start the same OpenVPN GUI either
// without arguments (as its installer registers it) or with --connect and one of this
// tool's profiles (left by an earlier setup). At log-on such a value and ours race for the
// session: whichever instance starts first wins, and the other's --connect is lost. Giving
// them our command makes either winner connect the profile. Every other value is left alone.
std::vector<std::string> CompetingRunValues(const std::vector<std::pair<std::string, std::string>>& values,
                                            std::string_view ownName, std::string_view executable);

}  // namespace prumo
