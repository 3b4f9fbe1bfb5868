#include "join/sorted_file_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unicode/ucol.h>

#include "join/ascii_sort_key.h"
#endif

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
        OrderCase{"a long shared folder; ends within eight characters after it and past them; case ties by bytes",
                  {"/videos/holiday/clip-10b.mpg", "/videos/holiday/Clip-10a.mpg", "/videos/holiday/clip-10a.mpg.2",
                   "/videos/holiday/clip", "/videos/holiday/clip-10a.mpg", "/videos/holiday/clip-1",
                   "/videos/holiday/CLIP-10A.mpg"},
                  {"/videos/holiday/clip", "/videos/holiday/clip-1", "/videos/holiday/CLIP-10A.mpg",
                   "/videos/holiday/Clip-10a.mpg", "/videos/holiday/clip-10a.mpg", "/videos/holiday/clip-10a.mpg.2",
                   "/videos/holiday/clip-10b.mpg"}},
        OrderCase{"alike for eight characters after the shared folder, then apart, then the other way",
                  {"/v/x/holiday-b-1.mpg", "/v/x/holiday-a-2.mpg", "/v/x/a.mpg"},
                  {"/v/x/a.mpg", "/v/x/holiday-a-2.mpg", "/v/x/holiday-b-1.mpg"}},
        OrderCase{"accents after the bare letter",
                  {"f\xC3\xA9.mpg", "fe.mpg", "ff.mpg"},
                  {"fe.mpg", "f\xC3\xA9.mpg", "ff.mpg"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SortedFileList, OrdersByTheAbsolutePathHoweverItIsSpelled) {
    // From the current folder: its absolute path, up and back down, and ".".
    const std::filesystem::path here = std::filesystem::current_path();
    const std::string absolute = (here / "a.mpg").string();
    const std::string up_and_down = "../" + here.filename().string() + "/B.mpg";
    EXPECT_EQ(sorted({"./c.mpg", up_and_down, absolute}), (std::vector<std::string>{absolute, up_and_down, "./c.mpg"}));
}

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
    // A whole vector of paths: beside what the list holds, and into an empty list.
    list.add_all({"y", "B", "y"});
    EXPECT_EQ(entries(list), (std::vector<std::string>{"B", "y", "y", "z"}));
    list.clear();
    list.add_all({"d", "c"});
    EXPECT_EQ(entries(list), (std::vector<std::string>{"c", "d"}));
    list.add_all({});
    EXPECT_EQ(list.count(), 2u);
}

TEST(SortedFileList, APathOutsideAsciiAddedLaterReordersTheWholeList) {
    // Lists of plain ASCII paths may be sorted without the collation; one
    // path that needs it must not be ranked against keys of another kind.
    for (const char* locale : {"", "en_US", "da_DK"}) {
        SortedFileList list(locale);
        list.add("f");
        list.add("E");
        EXPECT_EQ(list.entry(0), "E") << locale;
        list.add("\xC3\xA9");  // é
        EXPECT_EQ(entries(list), (std::vector<std::string>{"E", "\xC3\xA9", "f"})) << locale;
    }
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
// environment; and its collation is used for every path.
#ifndef _WIN32

// Where ascii_sort_key() and the installed ICU disagree on the order of
// printable ASCII paths in `locale`, two paths that show it; nothing where
// they agree. The paths: every one of one and two characters (contractions
// such as "ch", letters such as Turkish dotless I), and random longer ones
// that share beginnings. Sorted by ASCII keys, each must come before the
// next for ICU too, and tie with it exactly when the keys do: the orders are
// then the same, since both are transitive.
std::optional<std::string> ascii_order_disagreement(const std::string& locale) {
    std::vector<std::string> paths{""};
    for (char a = ' '; a <= '~'; ++a) {
        paths.push_back(std::string(1, a));
        for (char b = ' '; b <= '~'; ++b) paths.push_back(std::string{a, b});
    }
    std::mt19937 generator(19);
    std::uniform_int_distribution<int> character(' ', '~');
    std::uniform_int_distribution<int> length(3, 14);
    for (int i = 0; i < 4000; ++i) {
        std::string path = i > 0 && i % 2 == 0 ? paths.back().substr(0, paths.back().size() / 2) : std::string();
        for (int n = length(generator); n > 0; --n) path += static_cast<char>(character(generator));
        paths.push_back(path);
    }

    std::vector<std::pair<std::string, std::string>> keyed;
    for (const std::string& path : paths) keyed.emplace_back(ascii_sort_key(path), path);
    std::sort(keyed.begin(), keyed.end());

    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) return "ICU has no collator for it";
    ucol_setStrength(collator, UCOL_SECONDARY);
    std::optional<std::string> found;
    for (std::size_t i = 0; i + 1 < keyed.size() && !found; ++i) {
        const std::string &a = keyed[i].second, &b = keyed[i + 1].second;
        const UCollationResult icu = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                      static_cast<int32_t>(b.size()), &status);
        const UCollationResult expected = keyed[i].first == keyed[i + 1].first ? UCOL_EQUAL : UCOL_LESS;
        if (icu != expected) found = "\"" + a + "\" and \"" + b + "\"";
    }
    ucol_close(collator);
    return found;
}

TEST(AsciiSortKeys, GiveIcusOrderWhereverTheyAreUsed) {
    // Every collation locale of the installed ICU that takes the shortcut,
    // and some that fall back to one of them.
    std::vector<std::string> locales{"", "en_GB", "de_DE", "de_CH", "fr_FR", "fr_BE", "it_IT",
                                     "es_ES", "es_419", "nl_NL", "pt_BR",  "pt_PT",
                                     "sv_SE", "sv_FI", "fi_FI", "pl_PL"};
    for (int32_t i = 0; i < ucol_countAvailable(); ++i)
        if (ascii_keys_follow_collation(ucol_getAvailable(i))) locales.push_back(ucol_getAvailable(i));
    for (const std::string& locale : locales) {
        ASSERT_TRUE(ascii_keys_follow_collation(locale)) << locale;
        EXPECT_EQ(ascii_order_disagreement(locale), std::nullopt) << "locale \"" << locale << "\"";
    }
}

TEST(AsciiSortKeys, AreRefusedWhereTheCollationOrdersAsciiItsOwnWay) {
    // Each of these orders some ASCII paths otherwise: the check above finds
    // it, and the list goes to ICU for them.
    for (const char* locale : {"da", "da_DK", "nb_NO", "cs_CZ", "sk", "hu_HU", "hr", "cy", "lt", "tr_TR", "et",
                               "en_US_POSIX"}) {
        EXPECT_FALSE(ascii_keys_follow_collation(locale)) << locale;
        EXPECT_NE(ascii_order_disagreement(locale), std::nullopt) << locale;
    }
}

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
