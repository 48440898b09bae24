/*
 * Tests the two steps that turn a Windows command line into what to do. SplitCommandLine splits
 * the raw line into arguments, checked against the shared cases. ParseArguments reads the
 * arguments, with no program name in any row, into a CommandLine. Its mode selects the window,
 * help, a usage error, or an unattended save, removal or check. Each parse row fixes mode, options
 * and error together. So a usage error also asserts default options, and a success asserts an
 * empty error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/command_line_cases.h"
#include "setup/commands/command_line.h"

namespace prumo {
namespace {

TEST(SplitCommandLine, SplitsAsWindowsDoes)
{
    for (const testing::SplitCase& c : testing::SplitCases()) {
        // All cases run in one loop, so the trace puts the failing case's name on its expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.arguments, SplitCommandLine(c.line));
    }
}

TEST(SplitCommandLine, AnEmptyLineIsAnEmptyProgramNameAlone)
{
    // An empty line gives a vector holding one empty program name, not an empty vector, just as
    // OnlyBlanks does.
    EXPECT_EQ(std::vector<std::string>{""}, SplitCommandLine(""));
}

using Mode = CommandLine::Mode;

// options is compared in every row, not only Unattended ones. Remove and Check rows carry the
// switches they accept in it, and error rows expect kNone.
struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    Mode mode;
    UnattendedOptions options;  // expected for Unattended
    std::string error;          // expected for UsageError
};

// Role numbers as the rows show them: Servidor is 0 and ClienteN is N, so Cliente3 is 3 and
// cliente10 is 10.
UnattendedOptions Role(std::size_t role)
{
    UnattendedOptions options;
    options.role = role;
    return options;
}

UnattendedOptions Everything()
{
    UnattendedOptions options;
    options.role = 3;
    options.servidor = "vpn.example.com";
    options.porta = "1194";
    options.openvpn = "D:\\VPN\\bin\\openvpn-gui.exe";
    options.credenciais = "E:\\Credenciais da Sede";
    options.todos = true;
    options.log = "C:\\Configura\xC3\xA7\xC3\xA3o\\prumo.log";
    return options;
}

// Switches take one or two dashes in any case, and their order does not matter. porta stays the
// text 443 and is not made a number.
UnattendedOptions MixedForms()
{
    UnattendedOptions options;
    options.role = 10;
    options.servidor = "10.0.0.1";
    options.porta = "443";
    options.todos = true;
    return options;
}

// A value is always the next argument as it is, even when it looks like a switch. So /log /papel
// sets log to /papel instead of starting a second /papel.
UnattendedOptions SwitchLikeValues()
{
    UnattendedOptions options;
    options.role = 1;
    options.servidor = "-x";
    options.log = "/papel";
    options.credenciais = "--todos";
    options.porta = "/?x";
    return options;
}

// role is left unset here, yet the row passes /papel Servidor. The row still matches because a
// default UnattendedOptions already has role 0, the value Servidor gives. servidor given as an
// empty string likewise equals its default.
UnattendedOptions EmptyValues()
{
    UnattendedOptions options;
    options.openvpn = "";
    options.credenciais = "";
    options.log = "";
    options.porta = "";
    return options;
}

UnattendedOptions ByService()
{
    // /servico takes no value, so the argument after it is still read as the /servidor switch.
    UnattendedOptions options = Role(3);
    options.servidor = "10.3.3.3";
    options.servico = true;
    return options;
}

// Default options, expected for the window, for help and for every usage error, so an error leaves
// no options partly filled.
const UnattendedOptions kNone;

UnattendedOptions RemoverSwitches()
{
    UnattendedOptions options;
    options.openvpn = "D:\\VPN\\bin\\openvpn-gui.exe";
    options.todos = true;
    options.log = "r.log";
    return options;
}

// Check mode keeps /openvpn, /log and dias, which is read as an integer.
UnattendedOptions CheckSwitches()
{
    UnattendedOptions options;
    options.openvpn = "D:\\VPN\\bin\\openvpn-gui.exe";
    options.dias = 45;
    options.log = "v.log";
    return options;
}

// dias is accepted from 0 to 3650 inclusive. 3651 and -5 are errors quoting the text as typed.
UnattendedOptions Days(int days)
{
    UnattendedOptions options;
    options.dias = days;
    return options;
}

class ParseArgumentsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseArgumentsTest, ReadsTheSwitches)
{
    const ParseCase& c = GetParam();
    const CommandLine parsed = ParseArguments(c.arguments);
    EXPECT_EQ(c.mode, parsed.mode);
    EXPECT_EQ(c.options, parsed.options);
    EXPECT_EQ(c.error, parsed.error);
}

// Help wins over any usage error anywhere in the line (HelpBeatsUsageErrors). Otherwise the first
// error in argument order is reported: in FirstErrorIsReported the unknown /porto is named, not
// the bad role after it. Error texts are compared exactly and quote the switch as typed, so -LOG
// and -PAPEL keep their case. Duplicates count even when the first value was empty
// (EmptyValueTwice). Whether a switch fits a mode is judged against the whole line, as
// RemoverAfterAPort shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArgumentsTest,
    ::testing::Values(
        ParseCase{"NoArgumentsIsTheWindow", {}, Mode::Window, kNone, ""},
        ParseCase{"RoleAloneTakesTheDefaults", {"/papel", "Servidor"}, Mode::Unattended, Role(0), ""},
        ParseCase{"EverySwitch",
                  {"/papel", "Cliente3", "/servidor", "vpn.example.com", "/porta", "1194", "/openvpn",
                   "D:\\VPN\\bin\\openvpn-gui.exe", "/credenciais", "E:\\Credenciais da Sede", "/todos", "/log",
                   "C:\\Configura\xC3\xA7\xC3\xA3o\\prumo.log"},
                  Mode::Unattended, Everything(), ""},
        ParseCase{"DashesAndAnyCase",
                  {"--TODOS", "-porTA", "443", "--Servidor", "10.0.0.1", "-PAPEL", "cliente10"},
                  Mode::Unattended, MixedForms(), ""},
        ParseCase{"ServicoTakesNoValue", {"/papel", "Cliente3", "-SERVICO", "/servidor", "10.3.3.3"},
                  Mode::Unattended, ByService(), ""},
        ParseCase{"RoleNamesIgnoreCase", {"/papel", "SERVIDOR"}, Mode::Unattended, Role(0), ""},
        ParseCase{"RoleCliente7", {"/Papel", "cLiEnTe7"}, Mode::Unattended, Role(7), ""},
        ParseCase{"ValuesAreTheNextArgumentAsItIs",
                  {"/papel", "Cliente1", "/servidor", "-x", "/log", "/papel", "/credenciais", "--todos", "/porta",
                   "/?x"},
                  Mode::Unattended, SwitchLikeValues(), ""},
        ParseCase{"EmptyValuesAreGiven",
                  {"/openvpn", "", "/credenciais", "", "/log", "", "/porta", "", "/servidor", "", "/papel",
                   "Servidor"},
                  Mode::Unattended, EmptyValues(), ""},

        ParseCase{"Help", {"/?"}, Mode::Help, kNone, ""},
        ParseCase{"HelpWithDash", {"-?"}, Mode::Help, kNone, ""},
        ParseCase{"HelpWithTwoDashes", {"--?"}, Mode::Help, kNone, ""},
        ParseCase{"HelpAfterAGoodLine", {"/papel", "Servidor", "/?"}, Mode::Help, kNone, ""},
        ParseCase{"HelpBeatsUsageErrors", {"/x", "Nada", "/papel", "/?"}, Mode::Help, kNone, ""},

        ParseCase{"UnknownSwitch", {"/papel", "Servidor", "/porto", "1"}, Mode::UsageError, kNone,
                  "Op\xC3\xA7\xC3\xA3o desconhecida: \"/porto\"."},
        ParseCase{"ThreeDashes", {"---papel", "Servidor"}, Mode::UsageError, kNone,
                  "Op\xC3\xA7\xC3\xA3o desconhecida: \"---papel\"."},
        ParseCase{"LoneSlash", {"/papel", "Servidor", "/"}, Mode::UsageError, kNone,
                  "Op\xC3\xA7\xC3\xA3o desconhecida: \"/\"."},
        ParseCase{"NameOfARoleControlIsNoSwitch", {"/rbServidor"}, Mode::UsageError, kNone,
                  "Op\xC3\xA7\xC3\xA3o desconhecida: \"/rbServidor\"."},
        ParseCase{"BareArgument", {"Servidor"}, Mode::UsageError, kNone,
                  "Argumento inesperado: \"Servidor\" n\xC3\xA3o \xC3\xA9 o valor de nenhuma op\xC3\xA7\xC3\xA3o."},
        ParseCase{"EmptyBareArgument", {"/papel", "Servidor", ""}, Mode::UsageError, kNone,
                  "Argumento inesperado: \"\" n\xC3\xA3o \xC3\xA9 o valor de nenhuma op\xC3\xA7\xC3\xA3o."},
        ParseCase{"TodosTakesNoValue", {"/todos", "sim", "/papel", "Servidor"}, Mode::UsageError, kNone,
                  "Argumento inesperado: \"sim\" n\xC3\xA3o \xC3\xA9 o valor de nenhuma op\xC3\xA7\xC3\xA3o."},
        ParseCase{"MissingValueAtTheEnd", {"/papel", "Servidor", "-LOG"}, Mode::UsageError, kNone,
                  "Falta o valor da op\xC3\xA7\xC3\xA3o \"-LOG\"."},
        ParseCase{"RoleWithoutValue", {"/papel"}, Mode::UsageError, kNone,
                  "Falta o valor da op\xC3\xA7\xC3\xA3o \"/papel\"."},
        ParseCase{"RoleTwice", {"/papel", "Servidor", "-PAPEL", "Cliente1"}, Mode::UsageError, kNone,
                  "A op\xC3\xA7\xC3\xA3o \"-PAPEL\" foi informada mais de uma vez."},
        ParseCase{"TodosTwice", {"/todos", "/papel", "Servidor", "--todos"}, Mode::UsageError, kNone,
                  "A op\xC3\xA7\xC3\xA3o \"--todos\" foi informada mais de uma vez."},
        ParseCase{"ServicoWithTodos", {"/papel", "Servidor", "/servico", "/todos"}, Mode::UsageError, kNone,
                  "As op\xC3\xA7\xC3\xB5" "es /servico e /todos n\xC3\xA3o combinam: com /servico o servi\xC3\xA7o "
                  "conecta o perfil antes de qualquer logon e nenhuma inicializa\xC3\xA7\xC3\xA3o no logon \xC3\xA9 "
                  "gravada."},
        ParseCase{"EmptyValueTwice", {"/papel", "Servidor", "/log", "", "/log", "b"}, Mode::UsageError, kNone,
                  "A op\xC3\xA7\xC3\xA3o \"/log\" foi informada mais de uma vez."},
        ParseCase{"Cliente11", {"/papel", "Cliente11"}, Mode::UsageError, kNone,
                  "Papel desconhecido: \"Cliente11\". Use Servidor ou Cliente1 a Cliente10."},
        ParseCase{"Cliente0", {"/papel", "Cliente0"}, Mode::UsageError, kNone,
                  "Papel desconhecido: \"Cliente0\". Use Servidor ou Cliente1 a Cliente10."},
        ParseCase{"RoleWithABlank", {"/papel", "Cliente 1"}, Mode::UsageError, kNone,
                  "Papel desconhecido: \"Cliente 1\". Use Servidor ou Cliente1 a Cliente10."},
        ParseCase{"EmptyRole", {"/papel", ""}, Mode::UsageError, kNone,
                  "Papel desconhecido: \"\". Use Servidor ou Cliente1 a Cliente10."},
        ParseCase{"RoleControlNameIsNoRole", {"/papel", "rbC1"}, Mode::UsageError, kNone,
                  "Papel desconhecido: \"rbC1\". Use Servidor ou Cliente1 a Cliente10."},
        ParseCase{"NoRole", {"/servidor", "vpn.example.com", "/todos"}, Mode::UsageError, kNone,
                  "Falta o papel: informe /papel."},
        ParseCase{"RemoverAlone", {"/remover"}, Mode::Remove, kNone, ""},
        ParseCase{"RemoverTakesOpenvpnTodosAndLog",
                  {"-REMOVER", "/todos", "/log", "r.log", "--openvpn", "D:\\VPN\\bin\\openvpn-gui.exe"}, Mode::Remove,
                  RemoverSwitches(), ""},
        ParseCase{"RemoverWithARole", {"/remover", "/papel", "Cliente3"}, Mode::UsageError, kNone,
                  "A op\xC3\xA7\xC3\xA3o \"/papel\" n\xC3\xA3o se aplica a /remover, que aceita s\xC3\xB3 /openvpn, /todos e /log."},
        ParseCase{"RemoverWithServico", {"/remover", "/servico"}, Mode::UsageError, kNone,
                  "A op\xC3\xA7\xC3\xA3o \"/servico\" n\xC3\xA3o se aplica a /remover, que aceita s\xC3\xB3 /openvpn, /todos e /log."},
        ParseCase{"RemoverAfterAPort", {"-Porta", "443", "/remover"}, Mode::UsageError, kNone,
                  "A op\xC3\xA7\xC3\xA3o \"-Porta\" n\xC3\xA3o se aplica a /remover, que aceita s\xC3\xB3 /openvpn, /todos e /log."},
        ParseCase{"RemoverTwice", {"/remover", "/REMOVER"}, Mode::UsageError, kNone,
                  "A op\xC3\xA7\xC3\xA3o \"/REMOVER\" foi informada mais de uma vez."},
        ParseCase{"VerificarAlone", {"/verificar"}, Mode::Check, kNone, ""},
        ParseCase{"VerificarTakesOpenvpnDiasAndLog",
                  {"/log", "v.log", "--VERIFICAR", "-dias", "45", "/openvpn", "D:\\VPN\\bin\\openvpn-gui.exe"},
                  Mode::Check, CheckSwitches(), ""},
        ParseCase{"DiasFromZeroTo3650", {"/verificar", "/dias", "0"}, Mode::Check, Days(0), ""},
        ParseCase{"DiasAt3650", {"/verificar", "/dias", "3650"}, Mode::Check, Days(3650), ""},
        ParseCase{"DiasPast3650", {"/verificar", "/dias", "3651"}, Mode::UsageError, kNone,
                  "N\xC3\xBAmero de dias inv\xC3\xA1lido: \"3651\". Use um n\xC3\xBAmero inteiro de 0 a 3650."},
        ParseCase{"DiasNotANumber", {"/verificar", "/dias", "-5"}, Mode::UsageError, kNone,
                  "N\xC3\xBAmero de dias inv\xC3\xA1lido: \"-5\". Use um n\xC3\xBAmero inteiro de 0 a 3650."},
        ParseCase{"DiasWithoutVerificar", {"/papel", "Servidor", "/dias", "10"}, Mode::UsageError, kNone,
                  "A op\xC3\xA7\xC3\xA3o \"/dias\" s\xC3\xB3 se aplica a /verificar."},
        ParseCase{"VerificarWithTodos", {"/verificar", "/todos"}, Mode::UsageError, kNone,
                  "A op\xC3\xA7\xC3\xA3o \"/todos\" n\xC3\xA3o se aplica a /verificar, que aceita s\xC3\xB3 /openvpn, /dias e /log."},
        ParseCase{"VerificarWithRemover", {"/remover", "/verificar"}, Mode::UsageError, kNone,
                  "A op\xC3\xA7\xC3\xA3o \"/remover\" n\xC3\xA3o se aplica a /verificar, que aceita s\xC3\xB3 /openvpn, /dias e /log."},
        ParseCase{"FirstErrorIsReported", {"/porto", "1", "/papel", "Nada"}, Mode::UsageError, kNone,
                  "Op\xC3\xA7\xC3\xA3o desconhecida: \"/porto\"."}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace prumo
