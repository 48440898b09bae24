#include "openvpn_log.h"

#include <array>
#include <cctype>
#include <vector>

namespace prumo {
namespace {

struct LogLine {
    std::string_view at;    // the time, as logged; empty when the line has none
    std::string_view text;  // the rest
};

bool Digits(std::string_view text, std::initializer_list<std::size_t> at)
{
    for (const std::size_t i : at) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// "2026-12-14 20:49:17 text", or an older OpenVPN's "Mon Dec 14 20:49:17 2026 text".
LogLine Split(std::string_view line)
{
    if (line.size() > 20 && Digits(line, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) && line[4] == '-' &&
        line[10] == ' ' && line[19] == ' ')
        return {line.substr(0, 19), line.substr(20)};
    if (line.size() > 25 && line[3] == ' ' && line[7] == ' ' && line[13] == ':' && line[16] == ':' &&
        Digits(line, {11, 12, 14, 15, 17, 18, 20, 21, 22, 23}) && line[24] == ' ')
        return {line.substr(0, 24), line.substr(25)};
    return {{}, line};
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The start of a run: OpenVPN's version line ("OpenVPN 2.6.14 x86_64-pc-linux-gnu [SSL ...").
bool StartsARun(std::string_view text)
{
    return text.starts_with("OpenVPN ") && text.size() > 9 && std::isdigit(static_cast<unsigned char>(text[8])) &&
           Contains(text, "[SSL");
}

// How telling a failure line is; 0 for a line that is none.
int FailureRank(std::string_view text)
{
    if (text.starts_with("VERIFY ") && Contains(text, "ERROR"))
        return 9;
    if (Contains(text, "AUTH_FAILED"))
        return 8;
    if (Contains(text, "Exiting due to fatal error"))
        return 7;
    if (Contains(text, "Options error"))
        return 6;
    if (Contains(text, "TLS handshake failed"))
        return 5;
    if (Contains(text, "TLS key negotiation failed"))
        return 4;
    if (Contains(text, "Connection refused"))
        return 3;
    if (Contains(text, "Connection reset"))
        return 2;
    if (Contains(text, "Cannot resolve host") || Contains(text, "RESOLVE: Cannot"))
        return 1;
    return 0;
}

std::vector<LogLine> Lines(std::string_view log)
{
    std::vector<LogLine> lines;
    for (std::size_t at = 0; at < log.size();) {
        std::size_t end = log.find('\n', at);
        if (end == std::string_view::npos)
            end = log.size();
        std::string_view line = log.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(Split(line));
        at = end + 1;
    }
    return lines;
}

}  // namespace

LastStart ReadLastStart(std::string_view log)
{
    const std::vector<LogLine> lines = Lines(log);
    std::size_t from = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (StartsARun(lines[i].text))
            from = i;
    }

    LastStart last;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t failure = kNone;  // the most telling since the start or the connection
    for (std::size_t i = from; i < lines.size(); ++i) {
        const std::string_view text = lines[i].text;
        if (Contains(text, "Initialization Sequence Completed")) {
            last.connectedAt = lines[i].at;
            failure = kNone;
            continue;
        }
        const int rank = FailureRank(text);
        if (rank > 0 && (failure == kNone || rank >= FailureRank(lines[failure].text)))
            failure = i;
    }
    if (lines.empty())
        return last;
    if (failure != kNone) {
        const LogLine& said = lines[failure];
        last.outcome = LastStart::Outcome::Failed;
        last.at = said.at;
        last.line = said.text;
        // The fatal error's own line says only that; the one before it says what.
        if (FailureRank(said.text) == 7 && failure > from)
            last.line = std::string(lines[failure - 1].text) + " (" + std::string(said.text) + ")";
        return last;
    }
    // Only a line OpenVPN wrote (it starts with its time) is told as the last one.
    const LogLine& end = lines.back();
    last.at = end.at;
    if (!end.at.empty())
        last.line = end.text;
    if (last.connectedAt.empty())
        last.outcome = LastStart::Outcome::NotConnected;
    else if (Contains(end.text, "process exiting"))
        last.outcome = LastStart::Outcome::Ended;
    else
        last.outcome = LastStart::Outcome::Connected;
    return last;
}

}  // namespace prumo
