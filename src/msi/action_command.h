// What the installer's custom actions run: Prumo.exe's command line made from the package's
// public properties, each value one argument however it is written, and the text that carries
// it from the action that reads the properties to the deferred one that runs it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace prumo::msi {

// The public properties of the package, as the installation has them (empty: not given).
struct SaveProperties {
    std::wstring papel, servidor, porta, credenciais, servico, todos, aguardar, log;
};

// A program to run, its whole command line (the program first), and how long it may take.
struct ActionCommand {
    std::wstring program;
    std::wstring commandLine;
    unsigned limitSeconds = 0;
    bool operator==(const ActionCommand&) const = default;
};

// The longest a save or a removal may take beyond /aguardar's seconds: Prumo's own waits (30 s
// for another save, the service's stop and start, the hand-off to OpenVPN GUI) with room to spare.
inline constexpr unsigned kBaseLimitSeconds = 300;
// The most /aguardar takes; a larger value Prumo refuses, so it adds nothing to the wait.
inline constexpr unsigned kMostAguardarSeconds = 600;

// `argument` written so that CommandLineToArgvW, and Prumo's own split, give it back whole:
// quoted when it is empty or holds a blank or a quote, backslashes doubled before a quote.
std::wstring QuoteArgument(std::wstring_view argument);

// The save for the properties, Prumo.exe in `folder` (ending in "\"); or the text that says
// why a property cannot be used. SERVICO and TODOS take "1" (on), "0" or nothing (off).
std::variant<ActionCommand, std::wstring> SaveCommand(const std::wstring& folder, const SaveProperties& properties);
// The removal of the role, with the same /todos and /log as the save.
std::variant<ActionCommand, std::wstring> RemoveCommand(const std::wstring& folder, const SaveProperties& properties);

// The deferred action's data (its CustomActionData) and back.
std::wstring Encode(const ActionCommand& command);
std::optional<ActionCommand> Decode(std::wstring_view data);

// `text` as a message of the installer's log shows it verbatim: the installer reads "[...]"
// and "{...}" in a message as properties and groups, so each bracket and brace is escaped.
std::wstring LiteralForLog(std::wstring_view text);

}  // namespace prumo::msi
