// SplitCommandLine against the system's own parser, CommandLineToArgvW.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_line_cases.h"
#include "setup/commands/command_line.h"
#include "win32/program.h"
#include "win32/text.h"

namespace prumo::win32 {
namespace {

std::vector<std::string> SystemSplit(const std::string& line)
{
    const std::wstring wide = Widen(line);
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(wide.c_str(), &count);
    if (!argv) {
        ADD_FAILURE() << "CommandLineToArgvW failed: " << ErrorText(GetLastError());
        return {};
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Narrow(argv[i]));
    LocalFree(argv);
    return arguments;
}

// A line as C source, so that a failure shows its blanks, backslashes and quotes.
std::string Shown(const std::string& line)
{
    std::string shown = "\"";
    for (const char c : line) {
        if (c == '\t')
            shown += "\\t";
        else if (c == '\\' || c == '"')
            shown += std::string("\\") + c;
        else
            shown += c;
    }
    return shown + "\"";
}

TEST(SplitCommandLine, TheTableIsWhatTheSystemSays)
{
    for (const testing::SplitCase& c : testing::SplitCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> system = SystemSplit(c.line);
        EXPECT_EQ(c.arguments, system);
        EXPECT_EQ(system, SplitCommandLine(c.line));
    }
}

TEST(SplitCommandLine, AnEmptyLineIsWhereOnlyTheProgramNameDiffers)
{
    // The system fills in the executable's path, which a pure split cannot know.
    EXPECT_EQ(std::vector<std::string>{Narrow(ModulePath())}, SystemSplit(""));
    EXPECT_EQ(std::vector<std::string>{""}, SplitCommandLine(""));
}

// Every line of up to eight characters drawn from a letter and the characters the rules are
// about: the program name's rule, runs of backslashes and quotes, blanks inside and outside.
TEST(SplitCommandLine, EveryShortLineSplitsAsTheSystemSplitsIt)
{
    constexpr char kAlphabet[] = {'a', ' ', '\t', '\\', '"'};
    constexpr std::size_t kLetters = sizeof kAlphabet;
    constexpr std::size_t kLongest = 8;
    std::size_t compared = 0;
    int failures = 0;
    for (std::size_t length = 1; length <= kLongest; ++length) {
        std::vector<std::size_t> digits(length, 0);
        for (;;) {
            std::string line;
            for (const std::size_t digit : digits)
                line += kAlphabet[digit];
            const std::vector<std::string> system = SystemSplit(line);
            const std::vector<std::string> ours = SplitCommandLine(line);
            if (ours != system && ++failures <= 10)
                ADD_FAILURE() << Shown(line) << ": the system gives " << ::testing::PrintToString(system)
                              << ", ours " << ::testing::PrintToString(ours);
            ++compared;

            std::size_t place = 0;
            while (place < length && ++digits[place] == kLetters)
                digits[place++] = 0;
            if (place == length)
                break;
        }
    }
    EXPECT_EQ(0, failures) << "of " << compared << " lines";
}

}  // namespace
}  // namespace prumo::win32
