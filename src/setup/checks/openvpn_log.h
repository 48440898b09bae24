// What OpenVPN's own log of a profile says of its last start: whether the tunnel came up,
// and if not, the line that says why.
#pragma once

#include <string>
#include <string_view>

namespace prumo {

struct LastStart {
    enum class Outcome {
        None,          // nothing logged yet
        Connected,     // "Initialization Sequence Completed", and nothing went wrong since
        Ended,         // it connected, then ended without a failure (a disconnection, a shutdown)
        Failed,        // a failure since the start, or since it last connected
        NotConnected,  // started, neither connected nor failed yet
    };
    Outcome outcome = Outcome::None;
    std::string connectedAt;  // the time of the line that says it connected, as logged
    std::string at;           // the time of `line`, as logged
    std::string line;         // Failed: what ended it; Ended, NotConnected: the last line, when
                              // it starts with OpenVPN's time
};

// Reads the log (as OpenVPN writes it, each line after its time, "2026-12-14 20:49:17 "),
// from the last line that starts a run ("OpenVPN 2.6.14 ..."), or from the top when there is
// none. Of several failure lines the most telling wins: a certificate refused ("VERIFY ...
// ERROR"), the server's refusal (AUTH_FAILED), a fatal error (with the line before it, which
// says what), then the TLS handshake, a refused or reset connection, a name not resolved.
LastStart ReadLastStart(std::string_view log);

}  // namespace prumo
