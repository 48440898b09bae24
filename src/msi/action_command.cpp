#include "action_command.h"

#include <algorithm>
#include <vector>

#include "msi_texts.h"

namespace prumo::msi {

namespace {

// A switch property's value: on, off, or one it does not take.
enum class Switch { On, Off, Unknown };

Switch ReadSwitch(const std::wstring& value)
{
    if (value.empty() || value == L"0")
        return Switch::Off;
    return value == L"1" ? Switch::On : Switch::Unknown;
}

// /aguardar's seconds when the value is a number Prumo takes; 0 otherwise, as Prumo then
// refuses the command before it waits for anything.
unsigned AguardarSeconds(const std::wstring& value)
{
    if (value.empty() || value.size() > 3 ||
        !std::all_of(value.begin(), value.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return 0;
    const unsigned seconds = static_cast<unsigned>(std::stoul(value));
    return seconds <= kMostAguardarSeconds ? seconds : 0;
}

ActionCommand Command(const std::wstring& folder, const std::vector<std::wstring>& arguments, unsigned limitSeconds)
{
    ActionCommand command;
    command.program = folder + L"Prumo.exe";
    // A path holds no quote, and Prumo reads its own name up to the closing one.
    command.commandLine = L"\"" + command.program + L"\"";
    for (const std::wstring& argument : arguments)
        command.commandLine += L" " + QuoteArgument(argument);
    command.limitSeconds = limitSeconds;
    return command;
}

}  // namespace

std::wstring QuoteArgument(std::wstring_view argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argument);
    std::wstring quoted = L"\"";
    for (std::size_t at = 0;; ++at) {
        std::size_t backslashes = 0;
        while (at < argument.size() && argument[at] == L'\\') {
            ++backslashes;
            ++at;
        }
        if (at == argument.size()) {
            // Doubled, so that the closing quote stays a quote.
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[at] == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted += argument[at];
    }
    return quoted + L"\"";
}

std::variant<ActionCommand, std::wstring> SaveCommand(const std::wstring& folder, const SaveProperties& properties)
{
    const Switch servico = ReadSwitch(properties.servico);
    if (servico == Switch::Unknown)
        return texts::Fill(texts::kBadSwitchProperty, {L"SERVICO", properties.servico});
    const Switch todos = ReadSwitch(properties.todos);
    if (todos == Switch::Unknown)
        return texts::Fill(texts::kBadSwitchProperty, {L"TODOS", properties.todos});

    // Each value is the argument after its switch, whatever it looks like: Prumo takes it as
    // that switch's value, so no value can stand for another switch.
    std::vector<std::wstring> arguments{L"/papel", properties.papel};
    const auto add = [&](const wchar_t* name, const std::wstring& value) {
        if (!value.empty()) {
            arguments.emplace_back(name);
            arguments.push_back(value);
        }
    };
    add(L"/servidor", properties.servidor);
    add(L"/porta", properties.porta);
    add(L"/credenciais", properties.credenciais);
    if (servico == Switch::On)
        arguments.emplace_back(L"/servico");
    if (todos == Switch::On)
        arguments.emplace_back(L"/todos");
    add(L"/aguardar", properties.aguardar);
    add(L"/log", properties.log);
    return Command(folder, arguments, kBaseLimitSeconds + AguardarSeconds(properties.aguardar));
}

std::variant<ActionCommand, std::wstring> RemoveCommand(const std::wstring& folder, const SaveProperties& properties)
{
    const Switch todos = ReadSwitch(properties.todos);
    if (todos == Switch::Unknown)
        return texts::Fill(texts::kBadSwitchProperty, {L"TODOS", properties.todos});
    std::vector<std::wstring> arguments{L"/remover"};
    if (todos == Switch::On)
        arguments.emplace_back(L"/todos");
    if (!properties.log.empty()) {
        arguments.emplace_back(L"/log");
        arguments.push_back(properties.log);
    }
    return Command(folder, arguments, kBaseLimitSeconds);
}

// The limit, the program and the command line, one a line; the command line last, as it is
// the one part whose quoted values may hold a line break.
std::wstring Encode(const ActionCommand& command)
{
    return std::to_wstring(command.limitSeconds) + L"\n" + command.program + L"\n" + command.commandLine;
}

std::optional<ActionCommand> Decode(std::wstring_view data)
{
    const std::size_t first = data.find(L'\n');
    if (first == std::wstring_view::npos || first == 0 || first > 6)
        return std::nullopt;
    const std::wstring_view limit = data.substr(0, first);
    if (!std::all_of(limit.begin(), limit.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return std::nullopt;
    const std::size_t second = data.find(L'\n', first + 1);
    if (second == std::wstring_view::npos || second == first + 1 || second + 1 == data.size())
        return std::nullopt;
    ActionCommand command;
    command.limitSeconds = static_cast<unsigned>(std::stoul(std::wstring(limit)));
    command.program = data.substr(first + 1, second - first - 1);
    command.commandLine = data.substr(second + 1);
    return command;
}

std::wstring LiteralForLog(std::wstring_view text)
{
    std::wstring literal;
    literal.reserve(text.size());
    for (const wchar_t c : text) {
        if (c == L'[' || c == L']' || c == L'{' || c == L'}') {
            literal += L"[\\";
            literal += c;
            literal += L']';
        } else {
            literal += c;
        }
    }
    return literal;
}

}  // namespace prumo::msi
