// OpenVPN's own log, as it writes it, read for the outcome of its last start.
#include <gtest/gtest.h>

#include <string>

#include "setup/checks/openvpn_log.h"

namespace prumo {
namespace {

using Outcome = LastStart::Outcome;

// The first line of a start: a timestamp, then the banner OpenVPN writes when it starts. Most rows
// put it before their own lines. OnlyTheLastStartCounts adds a second banner after a failure and
// expects Connected, so each banner sets aside everything read before it.
constexpr char kStart[] = "2026-12-14 20:49:16 OpenVPN 2.6.14 x86_64-pc-linux-gnu [SSL (OpenSSL)] [LZO] [LZ4]\n";

// One log and every field ReadLastStart must report for it. at and line are the timestamp and text
// of the line that tells the outcome. For Connected and NotConnected that is the latest line. For
// a failure it is the line naming the cause, and it can come before the last line, as in
// CertificateRefused.
struct LogCase {
    const char* name;
    std::string log;
    Outcome outcome;
    std::string at;
    std::string line;
    // Defaulted so rows that never connected can stop after line. ConnectedThenStopped and
    // ConnectedThenLost still set it, because the connection time is kept after the start later
    // ends or fails.
    std::string connectedAt = {};
};

// Each LogCase row becomes one test, named by the lambda at the end of the instantiation.
class ReadLastStartTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(ReadLastStartTest, TellsHowTheLastStartEnded)
{
    const LogCase& c = GetParam();
    // The log is passed as one string. Rows mix \r\n and \n endings, so a line's text must come
    // back without a trailing \r, as the Connected row expects.
    const LastStart last = ReadLastStart(c.log);
    // All four fields are compared. A row that leaves connectedAt empty therefore also asserts
    // that no connection was recorded.
    EXPECT_EQ(c.outcome, last.outcome);
    EXPECT_EQ(c.at, last.at);
    EXPECT_EQ(c.line, last.line);
    EXPECT_EQ(c.connectedAt, last.connectedAt);
}

// Row names become test names, so each must be unique and made only of letters, digits and
// underscores. Empty is the only row giving None; a file with lines but no start gives
// NotConnected. OlderTimeFormat keeps the weekday-first timestamp whole in at.
// AnOptionsErrorBeforeAnyStart fails with an empty at, because that line carries no timestamp.
// FatalErrorWithItsCause appends the exit line in parentheses to the line before it.
INSTANTIATE_TEST_SUITE_P(
    Logs, ReadLastStartTest,
    ::testing::Values(
        LogCase{"Empty", "", Outcome::None, "", ""},
        LogCase{"Connected",
                std::string(kStart) + "2026-12-14 20:49:17 Initialization Sequence Completed\r\n"
                                      "2026-12-14 20:49:27 Data Channel: cipher 'AES-256-GCM'\r\n",
                Outcome::Connected, "2026-12-14 20:49:27", "Data Channel: cipher 'AES-256-GCM'", "2026-12-14 20:49:17"},
        LogCase{"ConnectedThenStopped",
                std::string(kStart) + "2026-12-14 20:49:17 Initialization Sequence Completed\n"
                                      "2026-12-14 21:00:00 SIGTERM[hard,] received, process exiting\n",
                Outcome::Ended, "2026-12-14 21:00:00", "SIGTERM[hard,] received, process exiting",
                "2026-12-14 20:49:17"},
        // The certificate refused says more than the handshake that failed after it.
        LogCase{"CertificateRefused",
                std::string(kStart) +
                    "2026-12-14 20:49:54 VERIFY ERROR: depth=1, error=certificate has expired: CN=Prumo CA, serial=105\n"
                    "2026-12-14 20:49:54 OpenSSL: error:0A000086:SSL routines::certificate verify failed:\n"
                    "2026-12-14 20:49:54 TLS Error: TLS handshake failed\n",
                Outcome::Failed, "2026-12-14 20:49:54",
                "VERIFY ERROR: depth=1, error=certificate has expired: CN=Prumo CA, serial=105"},
        LogCase{"FatalErrorWithItsCause",
                std::string(kStart) + "2026-12-14 20:49:57 neither stdin nor stderr are a tty device: can't ask for "
                                      "'Enter Private Key Password:'\n"
                                      "2026-12-14 20:49:57 Exiting due to fatal error\n",
                Outcome::Failed, "2026-12-14 20:49:57",
                "neither stdin nor stderr are a tty device: can't ask for 'Enter Private Key Password:' (Exiting due "
                "to fatal error)"},
        LogCase{"ConnectedThenLost",
                std::string(kStart) + "2026-12-14 20:49:17 Initialization Sequence Completed\n"
                                      "2026-12-14 22:00:00 Connection reset, restarting [0]\n"
                                      "2026-12-14 22:00:05 TCP: connect to [AF_INET]10.8.0.1:8899 failed: Connection "
                                      "refused (errno=111)\n",
                Outcome::Failed, "2026-12-14 22:00:05",
                "TCP: connect to [AF_INET]10.8.0.1:8899 failed: Connection refused (errno=111)", "2026-12-14 20:49:17"},
        LogCase{"OnlyTheLastStartCounts",
                std::string(kStart) + "2026-12-14 20:50:16 TLS Error: TLS handshake failed\n" +
                    "2026-12-15 08:00:00 OpenVPN 2.6.14 Windows-MSVC [SSL (OpenSSL)] [LZO] [LZ4]\n"
                    "2026-12-15 08:00:02 Initialization Sequence Completed\n",
                Outcome::Connected, "2026-12-15 08:00:02", "Initialization Sequence Completed", "2026-12-15 08:00:02"},
        LogCase{"StillTrying",
                std::string(kStart) + "2026-12-14 20:49:17 TCP/UDP: Preserving recently used remote address\n",
                Outcome::NotConnected, "2026-12-14 20:49:17", "TCP/UDP: Preserving recently used remote address"},
        // Any other file under the log's name: nothing of it is repeated.
        LogCase{"NotOpenVpnsLog", "password=hunter2\n", Outcome::NotConnected, "", ""},
        LogCase{"OlderTimeFormat",
                "Mon Dec 14 20:49:16 2026 OpenVPN 2.4.12 x86_64-w64-mingw32 [SSL (OpenSSL)]\n"
                "Mon Dec 14 20:49:20 2026 AUTH: Received control message: AUTH_FAILED\n",
                Outcome::Failed, "Mon Dec 14 20:49:20 2026", "AUTH: Received control message: AUTH_FAILED"},
        LogCase{"AnOptionsErrorBeforeAnyStart",
                "Options error: --cert fails with 'cliente3.crt': No such file or directory\n"
                "Use --help for more information.\n",
                Outcome::Failed, "", "Options error: --cert fails with 'cliente3.crt': No such file or directory"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace prumo
