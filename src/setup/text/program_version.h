// The version of this build and the commit it was made from, as the build names them
// (CMakeLists.txt: PRUMO_VERSION, PRUMO_COMMIT).
#pragma once

namespace prumo {

extern const char kProgramVersion[];  // x.y.z
extern const char kProgramCommit[];   // empty when the build did not know it

}  // namespace prumo
