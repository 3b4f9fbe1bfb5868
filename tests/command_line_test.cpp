#include "front/command_line.h"

#include <gtest/gtest.h>

namespace zarvik {
namespace {

using Paths = std::vector<std::string>;

TEST(SplitCommandLine, PathsAsTheTextGivesThem) {
    struct Case {
        const char* what;
        std::string text;
        Paths expected;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"two quoted paths", R"("C:\v\a b.mpg" "C:\v\c.mpg")", {R"(C:\v\a b.mpg)", R"(C:\v\c.mpg)"}},
        {"no quotes: one path, blanks included", "a.mpg b.mpg c.mpg", {"a.mpg b.mpg c.mpg"}},
        {"unquoted then quoted", R"(a.mpg "b.mpg")", {"a.mpg ", "b.mpg"}},
        {"two blanks give a blank entry", "\"a\"  \"b\"", {"a", " ", "b"}},
        {"unquoted, quoted, unquoted", R"(a "b" c)", {"a ", "b", "c"}},
        {"closing quote missing", R"("a.mpg)", {"a.mpg"}},
        {"two quotes alone", R"("")", {""}},
        {"one quote alone", R"(")", {}},
        {"separator is any one character", R"("a"x"b")", {"a", "b"}},
        {"trailing blank after last path", "\"a\" ", {"a"}},
        {"bytes kept", "\"\xFF\xC3\xA9\"", {"\xFF\xC3\xA9"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_command_line(c.text), c.expected) << c.what;
}

TEST(CommandLine, AnyArgumentMakesItNonEmpty) {
    const char* none[] = {"zarvik"};
    EXPECT_TRUE(command_line_from_arguments(1, none).empty);

    const char* some[] = {"zarvik", "", " b", "-x"};
    const CommandLine line = command_line_from_arguments(4, some);
    EXPECT_FALSE(line.empty);
    EXPECT_EQ(line.paths, (Paths{"", " b", "-x"}));

    EXPECT_TRUE(command_line_from_text("").empty);
    const CommandLine quote = command_line_from_text("\"");
    EXPECT_FALSE(quote.empty);  // joins, and leaves an empty output
    EXPECT_TRUE(quote.paths.empty());
}

}  // namespace
}  // namespace zarvik
