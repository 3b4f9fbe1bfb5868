// Sort keys by ICU's collation, the one desktop file managers on Linux use.
#include "join/sort_keys.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace zarvik {

// LC_ALL, LC_COLLATE or LANG (the first one set), without its encoding or
// modifier; "" (ICU's root collation) for C and POSIX, whose ICU tailoring
// would order by case.
std::string collation_locale_from_environment() {
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    if (name == nullptr) return "";
    std::string locale(name);
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") return "";
    return locale;
}

struct SortKeyMaker::Collation {
    UCollator* collator;
};

SortKeyMaker::SortKeyMaker(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = ucol_open("", &status);
    }
    if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU collator: ") + u_errorName(status));
    // Secondary strength: accents count, case does not.
    ucol_setStrength(collator, UCOL_SECONDARY);
    collation_ = new Collation{collator};
}

SortKeyMaker::~SortKeyMaker() {
    ucol_close(collation_->collator);
    delete collation_;
}

namespace {

// Room reused from one key to the next: a list of thousands of paths would
// otherwise allocate, fill and free two buffers a path, and the allocator
// showed as much in the profile as ICU itself. Per thread, so that lists on
// different threads stay independent.
struct KeyScratch {
    std::u16string text;
    std::string key;
};
thread_local KeyScratch scratch;

}  // namespace

std::string SortKeyMaker::key_of(std::string_view path) const {
    // Paths are bytes; text that is not UTF-8 collates as U+FFFD and the byte
    // tie-break still keeps such paths apart. UTF-8 never takes fewer bytes
    // than UTF-16 takes units, so path.size() units are enough.
    std::u16string& text = scratch.text;
    if (text.size() < path.size()) text.resize(path.size());
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, path.data(),
                         static_cast<int32_t>(path.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) length = 0;

    std::string& key = scratch.key;
    const std::size_t guess = 64 + 4 * static_cast<std::size_t>(length);
    if (key.size() < guess) key.resize(guess);
    for (;;) {
        const int32_t needed =
            ucol_getSortKey(collation_->collator, text.data(), length, reinterpret_cast<uint8_t*>(key.data()),
                            static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size()))  // without the terminating 0
            return std::string(key.data(), needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);
        key.resize(static_cast<std::size_t>(needed));
    }
}

}  // namespace zarvik
