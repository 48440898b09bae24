// OpenVPN's automatic service (OpenVPNService) as the setup logic reaches it: when it starts,
// it starts one OpenVPN for every profile in its automatic-start folder.
#pragma once

#include "setup/text/errors.h"

namespace prumo {

// What went wrong with OpenVPN's automatic service, with the system's reason.
struct ServiceFailure {
    enum class Step {
        None,
        Missing,     // not installed (OpenVPN without its automatic service)
        Configure,   // its start type could not be set
        Stop,        // it could not be stopped, or did not stop in time
        Start,       // it could not be started, or stopped again while starting
        NotRunning,  // it did not reach running in time
    };
    Step step = Step::None;
    SystemError error;

    explicit operator bool() const { return step != Step::None; }
};

// What the service is now.
struct ServiceState {
    bool installed = false;
    bool automaticStart = false;  // it starts with the system (delayed or not)
    bool running = false;
};

class AutomaticService {
public:
    virtual ~AutomaticService() = default;
    // Reads its state, changing nothing; an error when it cannot be asked (a service that is
    // not installed is no error: `installed` is false).
    virtual SystemError Query(ServiceState& state) = 0;
    // Makes it start with the system.
    virtual ServiceFailure SetAutomaticStart() = 0;
    // Stops it when it runs, waiting at most `stopWaitMs`; then starts it and waits at most
    // `runWaitMs` for it to run. With `onlyIfRunning`, a service that was not running is
    // left as it was.
    virtual ServiceFailure Restart(bool onlyIfRunning, unsigned stopWaitMs, unsigned runWaitMs) = 0;
};

}  // namespace prumo
