#include "command_line.h"

#include <algorithm>
#include <array>

#include "setup/model/roles.h"
#include "setup/text/strings.h"
#include "setup/text/texts.h"

namespace prumo {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::size_t SkipBlanks(std::string_view line, std::size_t at)
{
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    return at;
}

// One argument after the program name, from `at` to the first blank outside quotes.
std::string NextArgument(std::string_view line, std::size_t& at)
{
    std::string argument;
    bool quoted = false;
    while (at < line.size() && (quoted || !IsBlank(line[at]))) {
        const char c = line[at];
        if (c == '\\') {
            std::size_t run = 0;
            while (at < line.size() && line[at] == '\\') {
                ++run;
                ++at;
            }
            if (at == line.size() || line[at] != '"') {
                argument.append(run, '\\');
                continue;
            }
            argument.append(run / 2, '\\');
            if (run % 2 == 1) {
                argument += '"';
                ++at;
            }
            // After an even run the quote is left for the quote rule below.
            continue;
        }
        if (c == '"') {
            if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                // A doubled quote inside quotes is one literal quote, and quoting ends.
                argument += '"';
                at += 2;
                quoted = false;
            } else {
                quoted = !quoted;
                ++at;
            }
            continue;
        }
        argument += c;
        ++at;
    }
    return argument;
}

bool FindRole(std::string_view name, std::size_t& role);

// A switch, and where its value goes. `store` keeps the value (the next argument), or for a
// switch that takes none, notes that it was given; it returns false for a value the switch
// does not take, told with `badValue`.
struct SwitchInfo {
    std::string_view name;  // lower case, without its prefix
    bool takesValue;
    bool (*store)(UnattendedOptions& options, const std::string& value);
    const char* badValue = nullptr;
};

// /dias: a whole number of days, 0 to 3650.
bool StoreDays(UnattendedOptions& options, const std::string& value)
{
    if (value.empty() || value.size() > 4 || !std::all_of(value.begin(), value.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return false;
    const int days = std::stoi(value);
    if (days > 3650)
        return false;
    options.dias = days;
    return true;
}

constexpr std::array<SwitchInfo, 11> kSwitches{{
    {"papel", true, [](UnattendedOptions& o, const std::string& v) { return FindRole(v, o.role); },
     texts::kUsageUnknownRole},
    {"servidor", true, [](UnattendedOptions& o, const std::string& v) { o.servidor = v; return true; }},
    {"porta", true, [](UnattendedOptions& o, const std::string& v) { o.porta = v; return true; }},
    {"openvpn", true, [](UnattendedOptions& o, const std::string& v) { o.openvpn = v; return true; }},
    {"credenciais", true, [](UnattendedOptions& o, const std::string& v) { o.credenciais = v; return true; }},
    {"todos", false, [](UnattendedOptions& o, const std::string&) { o.todos = true; return true; }},
    {"servico", false, [](UnattendedOptions& o, const std::string&) { o.servico = true; return true; }},
    {"log", true, [](UnattendedOptions& o, const std::string& v) { o.log = v; return true; }},
    {"remover", false, [](UnattendedOptions&, const std::string&) { return true; }},
    {"verificar", false, [](UnattendedOptions&, const std::string&) { return true; }},
    {"dias", true, StoreDays, texts::kUsageBadDays},
}};

// The one switch every unattended run needs.
constexpr std::size_t kRoleSwitch = 0;
static_assert(kSwitches[kRoleSwitch].name == "papel");

// The way back, and the switches it takes besides itself.
constexpr std::size_t kRemoveSwitch = 8;
static_assert(kSwitches[kRemoveSwitch].name == "remover");
constexpr std::array<std::string_view, 3> kRemoveTakes{"openvpn", "todos", "log"};

// The health check, and the switches it takes besides itself.
constexpr std::size_t kCheckSwitch = 9;
static_assert(kSwitches[kCheckSwitch].name == "verificar");
constexpr std::array<std::string_view, 3> kCheckTakes{"openvpn", "log", "dias"};
constexpr std::size_t kDaysSwitch = 10;
static_assert(kSwitches[kDaysSwitch].name == "dias");

bool TakenByRemove(std::string_view name)
{
    return name == kSwitches[kRemoveSwitch].name ||
           std::find(kRemoveTakes.begin(), kRemoveTakes.end(), name) != kRemoveTakes.end();
}

bool TakenByCheck(std::string_view name)
{
    return name == kSwitches[kCheckSwitch].name ||
           std::find(kCheckTakes.begin(), kCheckTakes.end(), name) != kCheckTakes.end();
}

// The switch's name without "/", "-" or "--"; false for a bare argument.
bool SwitchName(std::string_view argument, std::string_view& name)
{
    if (argument.starts_with("--"))
        name = argument.substr(2);
    else if (argument.starts_with('/') || argument.starts_with('-'))
        name = argument.substr(1);
    else
        return false;
    return true;
}

const SwitchInfo* FindSwitch(std::string_view name)
{
    const std::string lower = AsciiLower(name);
    for (const SwitchInfo& info : kSwitches) {
        if (info.name == lower)
            return &info;
    }
    return nullptr;
}

bool FindRole(std::string_view name, std::size_t& role)
{
    for (std::size_t i = 0; i < kRoleOptions.size(); ++i) {
        if (SameIgnoringCase(kRoleOptions[i].caption, name)) {
            role = i;
            return true;
        }
    }
    return false;
}

CommandLine UsageError(std::string_view pattern, std::string_view value = {})
{
    CommandLine result;
    result.mode = CommandLine::Mode::UsageError;
    result.error = FillIn(pattern, {value});
    return result;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    const std::string_view line = commandLine.substr(0, commandLine.find('\0'));
    std::vector<std::string> arguments;

    // The program name is a path, which holds no quote: it knows no escapes.
    std::size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        arguments.emplace_back(line.substr(1, close == std::string_view::npos ? close : close - 1));
        at = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        at = line.find_first_of(" \t");
        if (at == std::string_view::npos)
            at = line.size();
        arguments.emplace_back(line.substr(0, at));
    }

    for (at = SkipBlanks(line, at); at < line.size(); at = SkipBlanks(line, at))
        arguments.push_back(NextArgument(line, at));
    return arguments;
}

CommandLine ParseArguments(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return {};

    // Help wins wherever it stands, even where a value is due: no file name, folder, address,
    // port or role can hold a "?", so no real value is lost.
    for (const std::string& argument : arguments) {
        std::string_view name;
        if (SwitchName(argument, name) && name == "?") {
            CommandLine help;
            help.mode = CommandLine::Mode::Help;
            return help;
        }
    }

    UnattendedOptions options;
    std::array<bool, kSwitches.size()> seen{};
    std::array<std::string, kSwitches.size()> typed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string_view name;
        if (!SwitchName(argument, name))
            return UsageError(texts::kUsageUnexpectedArgument, argument);
        const SwitchInfo* info = FindSwitch(name);
        if (!info)
            return UsageError(texts::kUsageUnknownSwitch, argument);
        bool& given = seen[static_cast<std::size_t>(info - kSwitches.data())];
        if (given)
            return UsageError(texts::kUsageRepeatedSwitch, argument);
        given = true;
        typed[static_cast<std::size_t>(info - kSwitches.data())] = argument;

        std::string value;
        if (info->takesValue) {
            if (i + 1 == arguments.size())
                return UsageError(texts::kUsageMissingValue, argument);
            value = arguments[++i];
        }
        if (!info->store(options, value))
            return UsageError(info->badValue, value);
    }
    // A mode of its own, and the switches it takes besides itself.
    const auto only = [&](CommandLine::Mode mode, bool (*takes)(std::string_view), const char* notTaken) {
        for (std::size_t i = 0; i < kSwitches.size(); ++i) {
            if (seen[i] && !takes(kSwitches[i].name))
                return UsageError(notTaken, typed[i]);
        }
        CommandLine result;
        result.mode = mode;
        result.options = std::move(options);
        return result;
    };
    if (seen[kCheckSwitch])
        return only(CommandLine::Mode::Check, TakenByCheck, texts::kUsageNotWithCheck);
    if (seen[kDaysSwitch])
        return UsageError(texts::kUsageDaysWithoutCheck, typed[kDaysSwitch]);
    if (seen[kRemoveSwitch])
        return only(CommandLine::Mode::Remove, TakenByRemove, texts::kUsageNotWithRemove);
    if (!seen[kRoleSwitch])
        return UsageError(texts::kUsageNoRole);
    if (options.todos && options.servico)
        return UsageError(texts::kUsageServicoWithTodos);

    CommandLine result;
    result.mode = CommandLine::Mode::Unattended;
    result.options = std::move(options);
    return result;
}

}  // namespace prumo
