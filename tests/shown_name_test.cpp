// Names in the lines a user reads: plain names as they are; a control
// character quoted the way a shell reads it back, so that no name breaks a
// line or reaches the terminal as a command.
#include <gtest/gtest.h>

#include "front/say.h"

namespace zarvik {
namespace {

struct NameCase {
    const char* name;
    std::string path;
    std::string shown;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ShownName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShownName, QuotesOnlyControlCharacters) { EXPECT_EQ(shown_name(GetParam().path), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Names, ShownName,
    ::testing::Values(NameCase{"Plain", "/clips/a b/Tom & Jerry's.mpg", "/clips/a b/Tom & Jerry's.mpg"},
                      NameCase{"Utf8AndNotUtf8", "/clips/h\xC3\xA9t\xFF.mpg", "/clips/h\xC3\xA9t\xFF.mpg"},
                      NameCase{"Empty", "", "''"},
                      NameCase{"Newline", "new\nline.mpg", "'new'$'\\n''line.mpg'"},
                      NameCase{"EscapeSequence", "a\x1B[31m.mpg", "'a'$'\\033''[31m.mpg'"},
                      NameCase{"ControlsTogetherAndAtTheEnds", "\t\r\nmid\x7F", "$'\\t\\r\\n''mid'$'\\177'"},
                      NameCase{"QuoteBesideAControl", "it's\n", "'it'\\''s'$'\\n'"},
                      NameCase{"C1Control", "csi\xC2\x9B" "2J", "'csi'$'\\302\\233''2J'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik
