/*
 * Builds the Windows machine. platform_ is declared last, so each adapter it takes exists before
 * it, along with the caller's messages and log.
 */
#include "platform_win32.h"

#include "setup/changes/automatic_service.h"
#include "text.h"

namespace prumo::win32 {

Win32Machine::Win32Machine(MessageBoxes& messages, Log& log, std::wstring bundleFolder)
    : bundle_(std::move(bundleFolder)), service_(Widen(kServiceName)),
      platform_{files_,    bundle_,  registry_, launcher_,    gui_,      pause_,  messages,
                log,       firewall_, service_,  credentials_, calendar_, rights_, ProcessTag()}
{
}

}  // namespace prumo::win32
