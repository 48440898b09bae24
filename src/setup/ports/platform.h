// Everything a whole save or removal touches, for the operations that run one from start to
// end; the steps they are made of take only the interfaces they use.
#pragma once

#include <string>

#include "access_rights.h"
#include "clock.h"
#include "credential_bundle.h"
#include "credential_reader.h"
#include "file_system.h"
#include "firewall.h"
#include "launcher.h"
#include "log.h"
#include "message_boxes.h"
#include "openvpn_gui.h"
#include "registry.h"
#include "service.h"

namespace prumo {

// Where the process runs.
struct RunContext {
    bool localSystem = false;     // the LocalSystem account, whose Run key no person logs on with
    bool serviceSession = false;  // session 0: no desktop, nobody to see OpenVPN GUI
};

struct Platform {
    FileSystem& files;
    CredentialBundle& bundle;
    Registry& registry;
    Launcher& launcher;
    GuiSession& gui;
    Pause& pause;
    MessageBoxes& messages;
    Log& log;
    Firewall& firewall;
    AutomaticService& service;
    CredentialReader& credentials;
    Calendar& calendar;
    AccessRights& rights;
    // This process's mark on the side files its sets write beside their targets (its
    // process id), so that another process's leftovers are never taken for its own.
    std::string processTag;

    // The same machine, telling its boxes to `boxes`.
    Platform WithBoxes(MessageBoxes& boxes) const
    {
        return {files,   bundle,      registry, launcher, gui,    pause,     boxes,
                log,     firewall,    service,  credentials, calendar, rights, processTag};
    }
};

}  // namespace prumo
