/*
 * Checks how one command-line text becomes paths, and when a run counts as having a command line
 * at all. Most cases are tables of a text and its expected result, each passed through a single
 * call.
 */
#include "front/command_line.h"

#include <gtest/gtest.h>

namespace zarvik {
namespace {

using Paths = std::vector<std::string>;

TEST(SplitCommandLine, PathsByTheSystemsArgumentRules) {
    struct Case {
        const char* what;
        std::string text;
        Paths expected;
    };
    // Traced: in `"C:\v\\" x` the two backslashes before the quote become one and the quote
    // closes, giving `C:\v\` and `x`. An odd count such as `\\\"` gives one backslash and a
    // literal quote.
    const Case cases[] = {
        {"empty", "", {}},
        {"only blanks and tabs", " \t ", {}},
        {"two quoted paths", R"("C:\v\a b.mpg" "C:\v\c.mpg")", {R"(C:\v\a b.mpg)", R"(C:\v\c.mpg)"}},
        {"unquoted paths, as Send To gives them",
         R"(C:\clips\b.mpg C:\clips\a.mpg)",
         {R"(C:\clips\b.mpg)", R"(C:\clips\a.mpg)"}},
        {"unquoted then quoted", R"(C:\v\a.mpg "C:\v\b c.mpg")", {R"(C:\v\a.mpg)", R"(C:\v\b c.mpg)"}},
        {"any run of blanks and tabs separates", "\"a\"  \t \"b\" ", {"a", "b"}},
        {"closing quote missing", R"("C:\v\a b.mpg)", {R"(C:\v\a b.mpg)"}},
        {"two quotes alone", R"("")", {""}},
        {"one quote alone", R"(")", {""}},
        {"quotes inside a word group it", R"(a"b c"d e)", {"ab cd", "e"}},
        {"a backslash before a quote escapes it", R"(C:\v\"my clips".mpg)", {R"(C:\v"my)", "clips.mpg"}},
        {"doubled quote inside quotes", R"("a""b")", {R"(a"b)"}},
        {"backslashes literal unless before a quote",
         R"(C:\v\ \\srv\share\a.mpg)",
         {R"(C:\v\)", R"(\\srv\share\a.mpg)"}},
        {"backslash pairs before a quote", R"("C:\v\\" x)", {R"(C:\v\)", "x"}},
        {"odd backslash makes the quote literal", R"(a\"b "c\\\"d")", {R"(a"b)", R"(c\"d)"}},
        {"bytes kept", "\"\xFF\xC3\xA9 x\"", {"\xFF\xC3\xA9 x"}},
    };
    // Streaming the label into the failure message names the failing case, since every case shares
    // this one EXPECT.
    for (const Case& c : cases) EXPECT_EQ(split_command_line(c.text), c.expected) << c.what;
}

// A quote anywhere in an argument makes it a name as written, never a pattern.
TEST(SplitCommandLine, SaysWhichArgumentsHadQuotes) {
    // Expected: `""` gives an empty argument marked quoted. `\"*.mpg` holds only an escaped quote
    // and so counts as unquoted.
    const auto arguments = split_command_line_arguments(R"(*.mpg "*.mpg" a"*"b \"*.mpg "" c\d)");
    std::vector<std::pair<std::string, bool>> got;
    for (const CommandLineArgument& argument : arguments) got.emplace_back(argument.text, argument.quoted);
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, bool>>{
                  {"*.mpg", false}, {"*.mpg", true}, {"a*b", true}, {"\"*.mpg", false}, {"", true}, {"c\\d", false}}));
}

TEST(SplitCommandLine, TextAfterTheProgramsName) {
    struct Case {
        std::string line;
        std::string expected;
    };
    // An unquoted program name runs to the first blank or tab, quotes included, which is why the
    // last case leaves `b" c`. A quoted name ends at its closing quote even with no blank after
    // it.
    const Case cases[] = {
        {R"("C:\p q\zarvik.exe" "a.mpg" b.mpg)", R"("a.mpg" b.mpg)"},
        {R"("C:\p\zarvik.exe"x.mpg)", "x.mpg"},
        {"C:\\p\\zarvik.exe \t  \"a\" ", "\"a\" "},
        {"zarvik.exe", ""},
        {"zarvik.exe   ", ""},
        {R"("C:\p q\zarvik.exe)", ""},
        {R"(zarvik.exe"a b" c)", R"(b" c)"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_after_program_name(c.line), c.expected) << c.line;
}

TEST(CommandLine, AnyArgumentMakesItNonEmpty) {
    const char* none[] = {"zarvik"};
    EXPECT_TRUE(command_line_from_arguments(1, none).empty);

    // argv[0] is dropped, and every later argument becomes a path as it is, even an empty one or
    // "-x".
    const char* some[] = {"zarvik", "", " b", "-x"};
    const CommandLine line = command_line_from_arguments(4, some);
    EXPECT_FALSE(line.empty);
    EXPECT_EQ(line.paths, (Paths{"", " b", "-x"}));

    // Empty text means no command line at all, while blank-only text is a command line that holds
    // no paths.
    EXPECT_TRUE(command_line_from_text("").empty);
    const CommandLine blanks = command_line_from_text("  ");
    EXPECT_FALSE(blanks.empty);  // joins nothing, and still counts as a command-line run
    EXPECT_TRUE(blanks.paths.empty());
}

}  // namespace
}  // namespace zarvik
