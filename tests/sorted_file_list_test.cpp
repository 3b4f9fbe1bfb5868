#include "join/sorted_file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace zarvik {
namespace {

std::vector<std::string> entries(const SortedFileList& list) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < list.count(); ++i) all.push_back(list.entry(i));
    return all;
}

std::vector<std::string> sorted(const std::vector<std::string>& paths, const std::string& locale = "") {
    SortedFileList list(locale);
    for (const std::string& path : paths) list.add(path);
    return entries(list);
}

struct OrderCase {
    const char* what;
    std::vector<std::string> added;
    std::vector<std::string> expected;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }

class ListOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ListOrder, ReadsBackInCaseInsensitiveOrder) {
    EXPECT_EQ(sorted(GetParam().added), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListOrder,
    ::testing::Values(
        OrderCase{"case ignored", {"/v/b.mpg", "/v/A.mpg", "/v/c.mpg"}, {"/v/A.mpg", "/v/b.mpg", "/v/c.mpg"}},
        OrderCase{"digits are characters", {"clip2.mpg", "clip10.mpg"}, {"clip10.mpg", "clip2.mpg"}},
        OrderCase{"folder part first", {"/b/a.mpg", "/a/z.mpg", "/A/y.mpg"}, {"/A/y.mpg", "/a/z.mpg", "/b/a.mpg"}},
        OrderCase{"duplicates kept", {"x", "y", "x"}, {"x", "x", "y"}},
        OrderCase{"hyphens count as characters", {"ab.mpg", "a-c.mpg"}, {"a-c.mpg", "ab.mpg"}},
        OrderCase{"empty first", {"a", "", " "}, {"", " ", "a"}},
        OrderCase{"accents after the bare letter",
                  {"f\xC3\xA9.mpg", "fe.mpg", "ff.mpg"},
                  {"fe.mpg", "f\xC3\xA9.mpg", "ff.mpg"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SortedFileList, KeepsTextThatIsNotUtf8ByteForByte) {
    // Where such a name sorts is the collation's business; that it comes back
    // unchanged, and the rest stays in order, is the list's.
    std::vector<std::string> entries = sorted({"b", "\xFF\xFE", "a"});
    ASSERT_EQ(entries.size(), 3u);
    std::erase(entries, std::string("\xFF\xFE"));
    EXPECT_EQ(entries, (std::vector<std::string>{"a", "b"}));
}

TEST(SortedFileList, OrderDoesNotDependOnTheOrderOfAdding) {
    // Texts that collate equal (case only) still come out in one fixed order.
    std::vector<std::string> paths = {"A.mpg", "a.mpg", "B.mpg", "b.mpg", "a.mpg", "\xC3\x84.mpg", "clip1", "Clip1"};
    const std::vector<std::string> first = sorted(paths);
    std::mt19937 generator(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(paths.begin(), paths.end(), generator);
        ASSERT_EQ(sorted(paths), first);
    }
}

TEST(SortedFileList, ClearEmptiesAndTheListIsReusable) {
    SortedFileList list("");
    list.clear();
    EXPECT_EQ(list.count(), 0u);
    list.add("b");
    list.add("a");
    EXPECT_EQ(list.entry(0), "a");  // read between additions
    list.add("C");
    EXPECT_EQ(entries(list), (std::vector<std::string>{"a", "b", "C"}));
    list.clear();
    EXPECT_EQ(list.count(), 0u);
    list.add("z");
    EXPECT_EQ(entries(list), std::vector<std::string>{"z"});
}

TEST(SortedFileList, HoldsMoreThanASixteenBitCount) {
    SortedFileList list("");
    for (int i = 40000; i > 0; --i) list.add(std::to_string(i));
    ASSERT_EQ(list.count(), 40000u);
    EXPECT_EQ(list.entry(0), "1");
    EXPECT_EQ(list.entry(39999), "9999");
}

TEST(SortedFileList, LocaleTailoringApplies) {
    // Swedish puts "ä" after "z"; English puts it with "a". Locales are named
    // the platform's way.
#ifdef _WIN32
    const char *swedish = "sv-SE", *english = "en-US";
#else
    const char *swedish = "sv_SE", *english = "en_US";
#endif
    EXPECT_EQ(sorted({"z", "\xC3\xA4"}, swedish), (std::vector<std::string>{"z", "\xC3\xA4"}));
    EXPECT_EQ(sorted({"z", "\xC3\xA4"}, english), (std::vector<std::string>{"\xC3\xA4", "z"}));
}

// On Windows the user's locale is a setting of the system, not of the
// environment.
#ifndef _WIN32
TEST(CollationLocale, ComesFromTheEnvironment) {
    struct Case {
        const char* lc_all;
        const char* lc_collate;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, "sv_SE.UTF-8", "de_DE.UTF-8", "sv_SE"},
        {"fr_FR@euro", "sv_SE", "de_DE", "fr_FR"},
        {"", "", "C.UTF-8", ""},
        {"POSIX", nullptr, nullptr, ""},
        {"C", nullptr, "de_DE", ""},
    };
    for (const Case& c : cases) {
        auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("LC_ALL", c.lc_all);
        set("LC_COLLATE", c.lc_collate);
        set("LANG", c.lang);
        EXPECT_EQ(collation_locale_from_environment(), c.expected)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_collate ? c.lc_collate : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    unsetenv("LC_ALL");
    unsetenv("LC_COLLATE");
    unsetenv("LANG");
}
#endif

}  // namespace
}  // namespace zarvik
