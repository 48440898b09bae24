// The command the installer's actions run, split by the system's own CommandLineToArgvW (Prumo's
// split is held to it by the command_line suite), and their log text formatted by the
// installer's own MsiFormatRecord.
#include <windows.h>

#include <msi.h>
#include <msidefs.h>
#include <msiquery.h>
#include <shellapi.h>
#include <wtypes.h>

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "action_command.h"

namespace prumo::msi {
namespace {

// kFolder ends in a backslash, so kProgram is just the folder plus Prumo.exe; every SaveCommand
// test expects kProgram back both as the program and as the first argument of the split line.
const std::wstring kFolder = L"C:\\Program Files\\Prumo\\";
const std::wstring kProgram = kFolder + L"Prumo.exe";

// Splits a line the way Windows does, so each test sees the argv Prumo.exe would receive; if the
// split fails it records a nonfatal failure and returns an empty vector, which then fails the
// comparison as well.
std::vector<std::wstring> SystemSplit(const std::wstring& line)
{
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
    if (!argv) {
        ADD_FAILURE() << "CommandLineToArgvW failed: " << GetLastError();
        return {};
    }
    // The strings are copied out before LocalFree releases the array that CommandLineToArgvW
    // allocated.
    std::vector<std::wstring> arguments(argv, argv + count);
    LocalFree(argv);
    return arguments;
}

// A wstring alternative is the builder's refusal text; it is recorded as a failure and a default
// ActionCommand is returned so that the test keeps running.
ActionCommand Built(const std::variant<ActionCommand, std::wstring>& built)
{
    if (const std::wstring* refused = std::get_if<std::wstring>(&built)) {
        ADD_FAILURE() << "refused: " << testing::PrintToString(*refused);
        return {};
    }
    return std::get<ActionCommand>(built);
}

// Values an administrator may type, and values written to pass for another switch: each comes
// back as the one argument after its switch.
TEST(SaveCommand, EveryValueIsOneArgumentAfterItsSwitch)
{
    // These values carry quotes, trailing and doubled backslashes, a tab, a newline, switch-like
    // text and bracketed text; each must come back from the split as one argument, unchanged.
    const std::wstring values[] = {
        L"vpn.example.org",
        L"\\\\servidor\\implantacao\\cliente 3",
        L"\\\\servidor\\implantacao\\cliente 3\\",
        L"C:\\Pasta com espaço\\\\",
        L"C:\\Logs\\prumo.log",
        L"Área de trabalho\\ação",
        L"/todos",
        L"x /todos /log C:\\outro.log",
        L"a\" /servico \"b",
        L"a\\\" /servico \\\"b",
        L"\"",
        L"\\\"",
        L"tab\there",
        L"linha\nquebrada",
        L"[PAPEL] {x}",
    };
    for (const std::wstring& value : values) {
        SCOPED_TRACE(testing::PrintToString(value));
        SaveProperties properties;
        properties.papel = L"Cliente3";
        properties.servidor = value;
        properties.credenciais = value;
        properties.log = value;
        properties.todos = L"1";
        const ActionCommand command = Built(SaveCommand(kFolder, properties));
        EXPECT_EQ(kProgram, command.program);
        const std::vector<std::wstring> expected{kProgram, L"/papel", L"Cliente3", L"/servidor", value, L"/credenciais",
                                                 value,    L"/todos", L"/log",     value};
        EXPECT_EQ(expected, SystemSplit(command.commandLine)) << testing::PrintToString(command.commandLine);
    }
}

// An empty value has to be quoted or it would vanish; this line splits into three arguments with
// an empty middle one.
TEST(QuoteArgument, AnEmptyValueStaysAnArgument)
{
    EXPECT_EQ((std::vector<std::wstring>{L"x", L"", L"y"}),
              SystemSplit(L"x " + QuoteArgument(L"") + L" " + QuoteArgument(L"y")));
}

TEST(SaveCommand, EachPropertyGoesToItsSwitchAndOnlyWhenGiven)
{
    SaveProperties properties;
    properties.papel = L"Servidor";
    EXPECT_EQ((std::vector<std::wstring>{kProgram, L"/papel", L"Servidor"}),
              SystemSplit(Built(SaveCommand(kFolder, properties)).commandLine));

    properties = {L"Cliente3", L"vpn.example.org", L"1194", L"D:\\credenciais", L"1", L"", L"90", L"C:\\p.log"};
    const ActionCommand command = Built(SaveCommand(kFolder, properties));
    EXPECT_EQ((std::vector<std::wstring>{kProgram, L"/papel", L"Cliente3", L"/servidor", L"vpn.example.org", L"/porta",
                                         L"1194", L"/credenciais", L"D:\\credenciais", L"/servico", L"/aguardar", L"90",
                                         L"/log", L"C:\\p.log"}),
              SystemSplit(command.commandLine));
    // AGUARDAR "90" raises the limit from kBaseLimitSeconds by exactly 90.
    EXPECT_EQ(kBaseLimitSeconds + 90, command.limitSeconds);
}

// SERVICO and TODOS: 1 on, 0 or nothing off; anything else is refused, naming the property,
// before anything is installed.
TEST(SaveCommand, ASwitchPropertyTakesOneZeroOrNothing)
{
    // switches lists what should follow "/papel Servidor"; refused is the property name the
    // refusal text must contain.
    struct Case {
        std::wstring servico, todos;
        std::vector<std::wstring> switches;  // empty with `refused` set
        const wchar_t* refused = nullptr;
    };
    const Case cases[] = {
        {L"1", L"", {L"/servico"}},
        {L"", L"1", {L"/todos"}},
        {L"0", L"0", {}},
        {L"yes", L"", {}, L"SERVICO"},
        {L"", L"true", {}, L"TODOS"},
        {L"", L" 1", {}, L"TODOS"},
        {L"01", L"", {}, L"SERVICO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.servico + L"|" + c.todos));
        SaveProperties properties;
        properties.papel = L"Servidor";
        properties.servico = c.servico;
        properties.todos = c.todos;
        const auto built = SaveCommand(kFolder, properties);
        if (c.refused) {
            const std::wstring* text = std::get_if<std::wstring>(&built);
            ASSERT_NE(nullptr, text);
            // The refusal must name the property after "Propriedade ", so SERVICO "yes" must give
            // text containing "Propriedade SERVICO".
            EXPECT_NE(std::wstring::npos, text->find(std::wstring(L"Propriedade ") + c.refused)) << *text;
            continue;
        }
        std::vector<std::wstring> expected{kProgram, L"/papel", L"Servidor"};
        // "1" adds its switch, while "0" and an empty value add nothing after the base three
        // arguments.
        expected.insert(expected.end(), c.switches.begin(), c.switches.end());
        EXPECT_EQ(expected, SystemSplit(Built(built).commandLine));
    }
}

// The wait allows for /aguardar's seconds when Prumo would take them; a value it refuses (it
// then stops at once) adds nothing, and still reaches Prumo to be refused there.
TEST(SaveCommand, TheLimitAllowsForAguardar)
{
    // 60 and 600 add their seconds to the limit, while 601, 99999, abc and -5 leave it at the
    // base; an empty value adds nothing and writes no /aguardar.
    const std::pair<std::wstring, unsigned> cases[] = {
        {L"", kBaseLimitSeconds},       {L"60", kBaseLimitSeconds + 60},  {L"600", kBaseLimitSeconds + 600},
        {L"601", kBaseLimitSeconds},    {L"99999", kBaseLimitSeconds},   {L"abc", kBaseLimitSeconds},
        {L"-5", kBaseLimitSeconds},
    };
    for (const auto& [aguardar, limit] : cases) {
        SCOPED_TRACE(testing::PrintToString(aguardar));
        SaveProperties properties;
        properties.papel = L"Servidor";
        properties.aguardar = aguardar;
        const ActionCommand command = Built(SaveCommand(kFolder, properties));
        EXPECT_EQ(limit, command.limitSeconds);
        const std::vector<std::wstring> arguments = SystemSplit(command.commandLine);
        // No /log is set, so /aguardar's value is the last argument; it is passed even when it is
        // refused, so that Prumo reports it.
        if (!aguardar.empty()) {
            EXPECT_EQ(aguardar, arguments.back());
        }
    }
}

TEST(RemoveCommand, TakesTodosAndTheLogOnly)
{
    const SaveProperties properties{L"Cliente3", L"vpn.example.org", L"1194", L"D:\\c", L"", L"1", L"90", L"C:\\a b.log"};
    const ActionCommand command = Built(RemoveCommand(kFolder, properties));
    EXPECT_EQ((std::vector<std::wstring>{kProgram, L"/remover", L"/todos", L"/log", L"C:\\a b.log"}),
              SystemSplit(command.commandLine));
    EXPECT_EQ(kBaseLimitSeconds, command.limitSeconds);
    SaveProperties bad = properties;
    bad.todos = L"sim";
    EXPECT_TRUE(std::holds_alternative<std::wstring>(RemoveCommand(kFolder, bad)));
}

TEST(ActionData, ACommandComesBackWholeAndJunkIsRefused)
{
    SaveProperties properties;
    properties.papel = L"Cliente3";
    // A newline inside a value must survive Encode and Decode together with the rest of the
    // command.
    properties.servidor = L"linha\nquebrada";
    const ActionCommand command = Built(SaveCommand(kFolder, properties));
    EXPECT_EQ(command, Decode(Encode(command)));
    // Each of these strings must decode to nothing: the empty string, the limit alone, a limit and
    // program with no command line, a missing or non-numeric limit, and the limit 9999999.
    for (const std::wstring junk : {L"", L"300", L"300\n", L"300\nC:\\Prumo.exe", L"300\nC:\\Prumo.exe\n", L"\nC:\\a\nb",
                                    L"x\nC:\\a\nb", L"9999999\nC:\\a\nb"})
        EXPECT_FALSE(Decode(junk)) << testing::PrintToString(junk);
}

// A package of the installer's own making, with one property set: what the formatter of a
// running installation reads "[PAPEL]" as.
class Package {
public:
    // Builds a minimal MSI in the temp folder whose Property table holds PAPEL = Cliente3, then
    // opens it as a package so MsiFormatRecordW has an installation whose properties it can
    // resolve.
    Package()
    {
        wchar_t folder[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, folder);
        path_ = std::wstring(folder) + L"prumo-msi-format-test.msi";
        // Any file left at this path is removed so that MSIDBOPEN_CREATE starts from an empty
        // database.
        DeleteFileW(path_.c_str());
        MSIHANDLE database = 0;
        if (MsiOpenDatabaseW(path_.c_str(), MSIDBOPEN_CREATE, &database) != ERROR_SUCCESS)
            return;
        // Failed queries are ignored here; a missing PAPEL property would show in the test's first
        // assertion instead.
        for (const wchar_t* query : {L"CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` CHAR(0) NOT NULL "
                                     L"PRIMARY KEY `Property`)",
                                     L"INSERT INTO `Property` (`Property`, `Value`) VALUES ('PAPEL', 'Cliente3')"}) {
            MSIHANDLE view = 0;
            if (MsiDatabaseOpenViewW(database, query, &view) == ERROR_SUCCESS) {
                MsiViewExecute(view, 0);
                MsiCloseHandle(view);
            }
        }
        // What the installer checks before it opens a package: its platform, languages and schema.
        MSIHANDLE summary = 0;
        // The update count of 4 matches the four summary properties set below.
        if (MsiGetSummaryInformationW(database, nullptr, 4, &summary) == ERROR_SUCCESS) {
            MsiSummaryInfoSetPropertyW(summary, PID_TEMPLATE, VT_LPSTR, 0, nullptr, L"x64;1046");
            MsiSummaryInfoSetPropertyW(summary, PID_REVNUMBER, VT_LPSTR, 0, nullptr,
                                       L"{00000000-0000-0000-0000-000000000000}");
            MsiSummaryInfoSetPropertyW(summary, PID_PAGECOUNT, VT_I4, 500, nullptr, nullptr);
            MsiSummaryInfoSetPropertyW(summary, PID_WORDCOUNT, VT_I4, 2, nullptr, nullptr);
            MsiSummaryInfoPersist(summary);
            MsiCloseHandle(summary);
        }
        MsiDatabaseCommit(database);
        MsiCloseHandle(database);
        // The internal UI is turned off so that opening the package shows no dialog.
        MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
        // opened() reports this result; on failure install_ stays 0 and the destructor closes
        // nothing.
        opened_ = MsiOpenPackageW(path_.c_str(), &install_);
    }
    ~Package()
    {
        if (install_)
            MsiCloseHandle(install_);
        // The file is deleted even when the package never opened.
        DeleteFileW(path_.c_str());
    }
    MSIHANDLE install() const { return install_; }
    UINT opened() const { return opened_; }

private:
    // Starts as ERROR_INVALID_HANDLE, so an early return from the constructor reads as "not
    // opened".
    UINT opened_ = ERROR_INVALID_HANDLE;
    std::wstring path_;
    MSIHANDLE install_ = 0;
};

// Uses field 0 of the record as the format template; if formatting fails it returns a marker that
// matches no test line.
std::wstring Formatted(MSIHANDLE install, const std::wstring& text)
{
    PMSIHANDLE record = MsiCreateRecord(1);
    MsiRecordSetStringW(record, 0, text.c_str());
    wchar_t formatted[512] = L"";
    DWORD size = 512;
    if (MsiFormatRecordW(install, record, formatted, &size) != ERROR_SUCCESS)
        return L"<not formatted>";
    // On success size is the count of characters written without the terminator, so the string
    // holds exactly the formatted text.
    return std::wstring(formatted, size);
}

// The installer's own formatter gives back every line as Prumo wrote it, where unescaped it
// would read the properties in it.
TEST(LiteralForLog, TheInstallersFormatterGivesTheTextBack)
{
    const Package package;
    ASSERT_EQ(ERROR_SUCCESS, package.opened()) << "no package to format with";
    // This proves the formatter really resolves properties, so in the loop below it is
    // LiteralForLog's escaping that keeps each line intact.
    ASSERT_EQ(L"o papel Cliente3", Formatted(package.install(), L"o papel [PAPEL]"));
    // The lines hold property, field, environment, file and component references, loose and nested
    // braces and brackets, and text that already looks escaped.
    const std::wstring lines[] = {
        L"2026-12-15 10:00:00 Atenção: Resource 3 not found.",
        L"[PAPEL] e [1] e [%TEMP] e [#arquivo] e [!arquivo] e [$componente]",
        L"{chaves} {[PAPEL]} ]] [[ }{ {{[PAPEL]}}",
        L"[\\[] já escapado [~]",
    };
    for (const std::wstring& line : lines) {
        SCOPED_TRACE(testing::PrintToString(line));
        EXPECT_EQ(line, Formatted(package.install(), LiteralForLog(line)));
    }
}

}  // namespace
}  // namespace prumo::msi
