// The one file that reads the generated headers, so that a new commit recompiles only this.
#include "program_version.h"

#include "commit.h"
#include "version.h"

namespace prumo {

const char kProgramVersion[] = PRUMO_RELEASE_VERSION;
#ifdef PRUMO_COMMIT
const char kProgramCommit[] = PRUMO_COMMIT;
#else
const char kProgramCommit[] = "";
#endif

}  // namespace prumo
