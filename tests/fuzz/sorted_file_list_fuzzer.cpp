// SortedFileList on any byte strings, in a few collation locales: the order it
// reads back must be ICU's own (its sort keys, ties by bytes), whichever way
// the list took to it; a strict total order of the bytes (two paths tie only
// when they are the same bytes), transitive, and the same whatever order the
// paths were added in.
#include <fuzzer/FuzzedDataProvider.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "join/sort_keys.h"
#include "join/sorted_file_list.h"

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "SortedFileList: %s\n", what);
    std::abort();
}

zarvik::SortedFileList& list_for(const std::string& locale) {
    static std::map<std::string, std::unique_ptr<zarvik::SortedFileList>> lists;
    auto& list = lists[locale];
    if (!list) list = std::make_unique<zarvik::SortedFileList>(locale);
    return *list;
}

// ICU's sort key of a path, as the list's collation makes it: text that is not
// UTF-8 collates as U+FFFD.
std::string icu_key(const std::string& locale, const std::string& path) {
    struct Close {
        void operator()(UCollator* collator) const { ucol_close(collator); }
    };
    static std::map<std::string, std::unique_ptr<UCollator, Close>> collators;
    auto& open = collators[locale];
    UErrorCode status = U_ZERO_ERROR;
    if (!open) {
        open.reset(ucol_open(locale.c_str(), &status));
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            open.reset(ucol_open("", &status));
        }
        check(U_SUCCESS(status), "ICU has no collator");
        ucol_setStrength(open.get(), UCOL_SECONDARY);
    }
    UCollator* collator = open.get();
    std::u16string text(path.size(), u'\0');
    int32_t length = 0;
    u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, path.data(),
                         static_cast<int32_t>(path.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) length = 0;
    std::string key(ucol_getSortKey(collator, text.data(), length, nullptr, 0), '\0');
    ucol_getSortKey(collator, text.data(), length, reinterpret_cast<std::uint8_t*>(key.data()),
                    static_cast<int32_t>(key.size()));
    return key;
}

std::vector<std::string> sorted(zarvik::SortedFileList& list, const std::vector<std::string>& paths) {
    list.clear();
    for (const std::string& path : paths) list.add(path);
    check(list.count() == paths.size(), "count is not the number added");
    std::vector<std::string> order;
    for (std::size_t i = 0; i < list.count(); ++i) order.push_back(list.entry(i));
    return order;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    static const char* const kLocales[] = {"", "en_US", "de_DE", "sv_SE", "tr_TR", "ja_JP", "fr_CA", "xx_NONE"};
    const std::string locale = input.PickValueInArray(kLocales);
    zarvik::SortedFileList& list = list_for(locale);
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 32);
    // Paths of one list share long beginnings (their folder): the sort must
    // look past them.
    const std::string folder = input.ConsumeRandomLengthString(40);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
        const bool in_folder = input.ConsumeBool();
        paths.push_back((in_folder ? folder : std::string()) + input.ConsumeRandomLengthString(48));
    }

    // The same paths, nothing lost or changed.
    const std::vector<std::string> order = sorted(list, paths);
    std::vector<std::string> a = order, b = paths;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    check(a == b, "the list does not hold exactly the paths added");

    // ICU's order, whether the list asked ICU or sorted plain ASCII paths
    // without it; each path is ordered by its absolute form, ties by the path
    // as given.
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const std::string& path : paths)
        keyed.emplace_back(icu_key(locale, zarvik::sorting_path(path).value_or(path)), path);
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i) check(order[i] == keyed[i].second, "the order is not ICU's");

    // Independent of the order of adding.
    std::vector<std::string> reversed(paths.rbegin(), paths.rend());
    check(sorted(list, reversed) == order, "adding in reverse gives another order");
    if (!paths.empty()) {
        std::vector<std::string> rotated = paths;
        std::rotate(rotated.begin(), rotated.begin() + static_cast<std::ptrdiff_t>(paths.size() / 2), rotated.end());
        check(sorted(list, rotated) == order, "adding rotated gives another order");
    }

    // Pair by pair, among the first few: exactly one of two different paths
    // comes first, whichever was added first; and "comes first" is transitive.
    const std::size_t n = std::min<std::size_t>(paths.size(), 8);
    std::vector<std::vector<bool>> before(n, std::vector<bool>(n, false));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            if (paths[i] == paths[j]) continue;
            const auto ij = sorted(list, {paths[i], paths[j]});
            check(sorted(list, {paths[j], paths[i]}) == ij, "two different paths tie");
            before[i][j] = ij.front() == paths[i];
            before[j][i] = !before[i][j];
        }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = 0; k < n; ++k)
                if (before[i][j] && before[j][k]) check(before[i][k], "the order is not transitive");

    // The whole list agrees with the pairs: each path comes before the next
    // one when the two are listed alone, in either order.
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        if (order[i] != order[i + 1])
            check(sorted(list, {order[i + 1], order[i]}).front() == order[i], "the list disagrees with its pairs");
    return 0;
}
