// Sort keys by the user's locale as Windows collates it (LCMapStringEx), the
// order Explorer's own sorted lists use.
#include "join/sort_keys.h"

#include <windows.h>

#include "windows/wide_path.h"

namespace zarvik {

// The user's locale is a setting of the system, not of the environment.
std::string collation_locale_from_environment() { return ""; }

// Windows' collation is cheap to reach (no library to load), and its order of
// punctuation differs from the Unicode collation's root order: every path
// goes through it.
bool ascii_keys_follow_collation(const std::string&) { return false; }

struct SortKeyMaker::Collation {
    std::wstring locale;  // empty: the user's default
};

SortKeyMaker::SortKeyMaker(const std::string& locale) {
    std::wstring name = wide(locale);
    if (!name.empty() && !IsValidLocaleName(name.c_str())) name.clear();
    collation_ = new Collation{std::move(name)};
}

SortKeyMaker::~SortKeyMaker() { delete collation_; }

namespace {

// Alphabetical, case ignored, digits compared as characters (no
// SORT_DIGITSASNUMBERS). SORT_STRINGSORT weighs hyphens and apostrophes as
// characters, where the default word sort nearly ignores them and would put
// "a-c" after "ab".
constexpr DWORD kSortFlags = LCMAP_SORTKEY | NORM_IGNORECASE | SORT_STRINGSORT;

}  // namespace

std::string SortKeyMaker::key_of(std::string_view path) const {
    const std::wstring text = wide(path);
    const wchar_t* locale = collation_->locale.empty() ? LOCALE_NAME_USER_DEFAULT : collation_->locale.c_str();
    const int length = static_cast<int>(text.size());
    if (length == 0) return "";
    const int needed = LCMapStringEx(locale, kSortFlags, text.c_str(), length, nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0) return "";
    std::string key(static_cast<std::size_t>(needed), '\0');
    // With LCMAP_SORTKEY the destination is bytes, though typed as WCHAR.
    const int made = LCMapStringEx(locale, kSortFlags, text.c_str(), length, reinterpret_cast<LPWSTR>(key.data()),
                                   needed, nullptr, nullptr, 0);
    if (made <= 0) return "";
    key.resize(static_cast<std::size_t>(made));
    while (!key.empty() && key.back() == '\0') key.pop_back();  // the terminating 0
    return key;
}

}  // namespace zarvik
