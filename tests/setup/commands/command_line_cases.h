// Command lines and how Windows splits them: checked against SplitCommandLine natively, and
// against the system's CommandLineToArgvW under Wine.
#pragma once

#include <string>
#include <vector>

namespace prumo::testing {

// One command line and the arguments Windows splits it into. line is a std::string, not a C
// string, so NulEndsTheLine can carry bytes after an embedded NUL and show that the split stops at
// it.
struct SplitCase {
    const char* name;
    std::string line;
    std::vector<std::string> arguments;  // program name first
};

// Both the native test of SplitCommandLine and the run against CommandLineToArgvW read this one
// list. Every expected vector must therefore be exactly what the system function returns.
inline const std::vector<SplitCase>& SplitCases()
{
    // A function-local static, built on the first call and returned by reference. The program name
    // follows its own rule: unless it begins with a quote it runs to the first blank, and its
    // backslashes and quotes stay literal. That is why ProgramNameQuoteInTheMiddle keeps a"b,
    // while the later c"d becomes cd by the argument rules. In arguments, 2n backslashes before a
    // quote give n backslashes and the quote toggles quoting. 2n+1 backslashes give n backslashes
    // and a literal quote. TwoBackslashesThenQuote thus yields a\b c as one argument.
    static const std::vector<SplitCase> cases{
        {"Words", "p a bc", {"p", "a", "bc"}},
        {"TabsAndRunsOfBlanks", "p\ta \t  b", {"p", "a", "b"}},
        {"TrailingBlanksAreDropped", "p a  \t ", {"p", "a"}},
        {"LeadingBlankIsAnEmptyProgramName", " a b", {"", "a", "b"}},
        {"OnlyBlanks", "  \t", {""}},
        {"QuotesHoldBlanks", "p \"a b\"\tc", {"p", "a b", "c"}},
        {"QuotesInsideAWord", "p a\"b c\"d", {"p", "ab cd"}},
        {"EmptyQuotedArguments", "p \"\" x \"\"", {"p", "", "x", ""}},
        {"UnclosedQuoteRunsToTheEnd", "p \"a b \t", {"p", "a b \t"}},
        {"EscapedQuote", "p a\\\"b", {"p", "a\"b"}},
        {"TwoBackslashesThenQuote", "p a\\\\\"b c\"", {"p", "a\\b c"}},
        {"ThreeBackslashesThenQuote", "p a\\\\\\\"b", {"p", "a\\\"b"}},
        {"FourBackslashesThenQuote", "p \"a\\\\\\\\\" b", {"p", "a\\\\", "b"}},
        {"FiveBackslashesThenQuote", "p a\\\\\\\\\\\"b", {"p", "a\\\\\"b"}},
        {"BackslashesElsewhereAreLiteral", "p C:\\dir\\\\x\\ \\\\", {"p", "C:\\dir\\\\x\\", "\\\\"}},
        {"QuotedFolderEndingInBackslash", "p \"C:\\temp\\\" x", {"p", "C:\\temp\" x"}},
        {"QuotedFolderWithDoubledBackslash", "p \"C:\\temp\\\\\" x", {"p", "C:\\temp\\", "x"}},
        {"DoubledQuoteInsideQuotes", "p \"a\"\"b\"", {"p", "a\"b"}},
        {"DoubledQuoteEndsQuoting", "p \"a\"\"b c\"", {"p", "a\"b", "c"}},
        {"DoubledQuoteOutsideQuotes", "p a\"\"b", {"p", "ab"}},
        {"ThreeQuotes", "p \"\"\"a b\"\"\"", {"p", "\"a", "b\""}},
        {"FourQuotes", "p \"\"\"\"", {"p", "\""}},
        {"EscapedQuoteThenQuote", "p \\\"\"a b\"", {"p", "\"a b"}},
        {"EscapedQuoteInsideQuotesThenQuote", "p \"a\\\"\" b", {"p", "a\"", "b"}},
        {"QuotedProgramName", "\"C:\\Program Files\\Prumo.exe\" /papel x", {"C:\\Program Files\\Prumo.exe", "/papel", "x"}},
        {"ProgramNameKeepsBackslashesAndQuotes", "C:\\a\\\"b c", {"C:\\a\\\"b", "c"}},
        {"ProgramNameQuoteInTheMiddle", "a\"b c\"d", {"a\"b", "cd"}},
        {"TextRightAfterAQuotedProgramName", "\"a b\"c d", {"a b", "c", "d"}},
        {"ProgramNameWithoutClosingQuote", "\"C:\\a b\\", {"C:\\a b\\"}},
        {"EmptyQuotedProgramName", "\"\" a", {"", "a"}},
        {"ProgramNameEndsAtATab", "p\t\"a\"", {"p", "a"}},
        {"NonAscii", "p \"C:\\Configura\xC3\xA7\xC3\xA3o\\x\" \xC3\xA9 \xF0\x9F\x94\x91",
         {"p", "C:\\Configura\xC3\xA7\xC3\xA3o\\x", "\xC3\xA9", "\xF0\x9F\x94\x91"}},
        {"NulEndsTheLine", std::string("p a\0b", 5), {"p", "a"}},
    };
    // Returns the same vector on every call; callers only read it.
    return cases;
}

}  // namespace prumo::testing
