/*
 * Turns a whole Windows command line into arguments, then into a CommandLine result.
 * SplitCommandLine takes the program name by its own simple rule, then skips blanks and calls
 * NextArgument until the line ends; NextArgument applies the backslash and quote rules.
 * ParseArguments first scans every argument for a help switch. It then walks the arguments,
 * matching each switch against kSwitches without regard to case, refusing bare, unknown and
 * repeated switches, and storing the value that follows. Any refusal returns at once through
 * UsageError with the offending text filled in.
 */
#include "command_line.h"

#include <array>

#include "roles.h"
#include "texts.h"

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
    // A blank ends the argument only outside quotes, so an unclosed quote runs to the end of the
    // line and the rest becomes this argument.
    while (at < line.size() && (quoted || !IsBlank(line[at]))) {
        const char c = line[at];
        if (c == '\\') {
            std::size_t run = 0;
            while (at < line.size() && line[at] == '\\') {
                ++run;
                ++at;
            }
            // Backslashes not followed by a quote are all literal, so a path's separators pass
            // through unchanged.
            if (at == line.size() || line[at] != '"') {
                argument.append(run, '\\');
                continue;
            }
            // Three backslashes and a quote give one backslash and a literal quote; four give two
            // backslashes, and the quote then opens or closes quoting.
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

// ParseArguments indexes its seen array, sized by kSwitches, with these values cast to integers,
// so the enum must keep exactly as many members as kSwitches has entries.
enum class Switch { Papel, Servidor, Porta, Openvpn, Credenciais, Todos, Log };

struct SwitchInfo {
    std::string_view name;  // lower case, without its prefix
    Switch id;
};

// FindSwitch compares a lowered name against these, so each entry must be written in lower case;
// the scan runs in this order.
constexpr std::array<SwitchInfo, 7> kSwitches{{
    {"papel", Switch::Papel},
    {"servidor", Switch::Servidor},
    {"porta", Switch::Porta},
    {"openvpn", Switch::Openvpn},
    {"credenciais", Switch::Credenciais},
    {"todos", Switch::Todos},
    {"log", Switch::Log},
}};

// The switch's name without "/", "-" or "--"; false for a bare argument.
bool SwitchName(std::string_view argument, std::string_view& name)
{
    // The double dash is tested first, so "--log" yields "log" and not "-log".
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
    // Lowered before comparing, so "/PAPEL" and "-Papel" both find papel; nullptr when nothing
    // matches.
    const std::string lower = AsciiLower(name);
    for (const SwitchInfo& info : kSwitches) {
        if (info.name == lower)
            return &info;
    }
    return nullptr;
}

bool FindRole(std::string_view name, std::size_t& role)
{
    const std::string lower = AsciiLower(name);
    for (std::size_t i = 0; i < kRoleOptions.size(); ++i) {
        // Captions compare without regard to case; the first match gives the index, and `role` is
        // left as it was when nothing matches.
        if (AsciiLower(kRoleOptions[i].caption) == lower) {
            role = i;
            return true;
        }
    }
    return false;
}

CommandLine UsageError(std::string_view pattern, std::string_view value = {})
{
    std::string error(pattern);
    // Only the first "{}" is replaced; a pattern without one is used as is, and the value is
    // dropped.
    const std::size_t slot = error.find("{}");
    if (slot != std::string::npos)
        error.replace(slot, 2, value);
    CommandLine result;
    result.mode = CommandLine::Mode::UsageError;
    result.error = std::move(error);
    return result;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    // Cuts at the first NUL; with none, find gives npos and substr keeps the whole text.
    const std::string_view line = commandLine.substr(0, commandLine.find('\0'));
    std::vector<std::string> arguments;

    // The program name is a path, which holds no quote: it knows no escapes.
    std::size_t at = 0;
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        // With no closing quote, npos as the length takes everything after the opening quote. For
        // "C:\P\x.exe" the closing quote is at 11, the name is substr(1, 10), and parsing resumes
        // at 12.
        arguments.emplace_back(line.substr(1, close == std::string_view::npos ? close : close - 1));
        at = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        // An unquoted name ends at the first space or tab; an empty line gives one empty name.
        at = line.find_first_of(" \t");
        if (at == std::string_view::npos)
            at = line.size();
        arguments.emplace_back(line.substr(0, at));
    }

    // Blanks are skipped before each argument, so trailing blanks add no empty argument.
    for (at = SkipBlanks(line, at); at < line.size(); at = SkipBlanks(line, at))
        arguments.push_back(NextArgument(line, at));
    return arguments;
}

CommandLine ParseArguments(const std::vector<std::string>& arguments)
{
    // Returns a default-constructed CommandLine.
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
    // One flag per kSwitches entry, indexed by the Switch value, to refuse a switch given twice.
    std::array<bool, kSwitches.size()> seen{};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string_view name;
        if (!SwitchName(argument, name))
            return UsageError(texts::kUsageUnexpectedArgument, argument);
        const SwitchInfo* info = FindSwitch(name);
        if (!info)
            return UsageError(texts::kUsageUnknownSwitch, argument);
        bool& given = seen[static_cast<std::size_t>(info->id)];
        if (given)
            return UsageError(texts::kUsageRepeatedSwitch, argument);
        given = true;

        // The only switch that takes no value, handled before the missing-value check so it may
        // stand last.
        if (info->id == Switch::Todos) {
            options.todos = true;
            continue;
        }
        // A value-taking switch in the last place has nothing left to consume.
        if (i + 1 == arguments.size())
            return UsageError(texts::kUsageMissingValue, argument);
        // The value is taken verbatim and skipped by the loop's own increment, so a value that
        // looks like a switch, such as "-x", is still a value.
        const std::string& value = arguments[++i];
        switch (info->id) {
        case Switch::Papel:
            if (!FindRole(value, options.role))
                return UsageError(texts::kUsageUnknownRole, value);
            break;
        case Switch::Servidor:
            options.servidor = value;
            break;
        case Switch::Porta:
            options.porta = value;
            break;
        case Switch::Openvpn:
            options.openvpn = value;
            break;
        case Switch::Credenciais:
            options.credenciais = value;
            break;
        case Switch::Log:
            options.log = value;
            break;
        case Switch::Todos:
            break;
        }
    }
    // Papel is the one required switch; every other option left out keeps the value
    // UnattendedOptions starts with.
    if (!seen[static_cast<std::size_t>(Switch::Papel)])
        return UsageError(texts::kUsageNoRole);

    CommandLine result;
    result.mode = CommandLine::Mode::Unattended;
    result.options = std::move(options);
    return result;
}

}  // namespace prumo
