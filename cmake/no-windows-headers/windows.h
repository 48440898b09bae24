// Found first on the setup core's include path in the Windows build, so that the core, which
// reaches the machine only through the interfaces of setup/machine.h, cannot include
// <windows.h>. (The native build has no Windows headers at all.)
#error "the setup core includes no Windows header: reach the machine through setup/machine.h"
