// UTF-8 inside, UTF-16 at the Windows calls: every UTF-16 name, valid or not,
// must come back unchanged from its UTF-8 form.
#include "windows/wide_text.h"

#include <gtest/gtest.h>

namespace zarvik {
namespace {

// Each case is checked in both directions. A lone surrogate becomes a three-byte sequence of its
// own rather than a replacement character, so even invalid UTF-16 names survive the round trip.
TEST(WideText, Utf16RoundTripsThroughUtf8) {
    struct Case {
        const char* what;
        std::u16string utf16;
        std::string utf8;
    };
    const Case cases[] = {
        {"ASCII", u"C:\\clips\\a.mpg", "C:\\clips\\a.mpg"},
        {"two and three bytes", u"f\u00E9\u6F22", "f\xC3\xA9\xE6\xBC\xA2"},
        {"a pair is one four-byte character", u"\U0001F3AC", "\xF0\x9F\x8E\xAC"},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD83C), u'b'},
         "a\xED\xA0\xBC"
         "b"},
        {"lone low surrogate at the end", std::u16string{u'a', char16_t(0xDF2C)}, "a\xED\xBC\xAC"},
        {"low before high is two lone ones", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
         "\xED\xB0\x80\xED\xA0\x80"},
        {"empty", u"", ""},
    };
    // Both conversions must match, so neither direction may lose or add anything.
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.what;
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.what;
    }
}

// Only UTF-8 to UTF-16 is checked here. The counts show replacement byte by byte: one U+FFFD for a
// cut-short sequence, two for an overlong pair, and four for a sequence past U+10FFFF.
TEST(WideText, BytesThatAreNoUtf8BecomeReplacementCharacters) {
    EXPECT_EQ(utf16_from_utf8("a\xFF"
                              "b"),
              u"a\uFFFDb");
    EXPECT_EQ(utf16_from_utf8("\xC3"), u"\uFFFD");                                // cut short
    EXPECT_EQ(utf16_from_utf8("\xC0\xAF"), u"\uFFFD\uFFFD");                      // overlong
    EXPECT_EQ(utf16_from_utf8("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // past U+10FFFF
}

}  // namespace
}  // namespace zarvik
