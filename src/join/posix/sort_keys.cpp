// Sort keys by ICU's collation, the one desktop file managers on Linux use.
// ICU is loaded when the first collator is made, not when the program starts:
// its libraries cost a small join more time than the join itself (thousands
// of relocations, the collator's data), and most lists never need it.
#include "join/sort_keys.h"

#include <dlfcn.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>

namespace zarvik {
namespace {

// ICU's functions carry its version in their names (ucol_open_72): the
// headers' own macros spell them, so the names looked up are those of the ICU
// the program was built against, as a link would have taken them.
#define ZARVIK_SPELLED(name) #name
#define ZARVIK_ICU_NAME(name) ZARVIK_SPELLED(name)

struct Icu {
    decltype(&::ucol_open) open;
    decltype(&::ucol_setStrength) set_strength;
    decltype(&::ucol_getSortKey) sort_key;
    decltype(&::ucol_close) close;
    decltype(&::u_strFromUTF8WithSub) from_utf8;
    decltype(&::u_errorName) error_name;
};

[[noreturn]] void cannot_load(const std::string& what) {
    const char* reason = dlerror();
    throw std::runtime_error("cannot load ICU's collation (" + what + "): " + (reason ? reason : "not found"));
}

template <class Function>
void look_up(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) cannot_load(name);
}

Icu load_icu() {
    // libicui18n brings libicuuc with it; dlsym on its handle finds both.
    const std::string name = "libicui18n.so." ZARVIK_ICU_NAME(U_ICU_VERSION_MAJOR_NUM);
    // Lazily bound: binding every function ICU and the shared C++ library
    // import from each other was a fifth of a run's instructions, and a run
    // calls few of them. The functions used are looked up here, at once.
    void* library = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) cannot_load(name);
    // Kept loaded for the program's life, as a linked library would be.
    Icu icu{};
    look_up(library, ZARVIK_ICU_NAME(ucol_open), icu.open);
    look_up(library, ZARVIK_ICU_NAME(ucol_setStrength), icu.set_strength);
    look_up(library, ZARVIK_ICU_NAME(ucol_getSortKey), icu.sort_key);
    look_up(library, ZARVIK_ICU_NAME(ucol_close), icu.close);
    look_up(library, ZARVIK_ICU_NAME(u_strFromUTF8WithSub), icu.from_utf8);
    look_up(library, ZARVIK_ICU_NAME(u_errorName), icu.error_name);
    return icu;
}

// Loaded once, by the first thread that needs it.
const Icu& icu() {
    static const Icu loaded = load_icu();
    return loaded;
}

bool is_region(std::string_view part) {
    const auto all_of = [&](auto test) {
        for (const char c : part)
            if (!test(c)) return false;
        return true;
    };
    return (part.size() == 2 && all_of([](char c) { return c >= 'A' && c <= 'Z'; })) ||
           (part.size() == 3 && all_of([](char c) { return c >= '0' && c <= '9'; }));
}

}  // namespace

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

// Languages whose collation leaves the root order of printable ASCII alone
// (the test compares it with the installed ICU for every such locale it has):
// Swedish, Finnish and Polish tailor only letters beyond ASCII (å, ä, ö, ł...).
// Many others do not: Danish and Norwegian sort "aa" as one letter, Czech and
// Slovak "ch", Welsh, Hungarian, Croatian, Lithuanian, Turkish and Estonian
// have letters or contractions of their own. A variant (en_US_POSIX, which
// orders by code point) always goes to ICU.
bool ascii_keys_follow_collation(const std::string& locale) {
    static constexpr std::string_view kLanguages[] = {"", "en", "de", "fr", "it", "es", "nl", "pt", "sv", "fi", "pl"};
    const std::string_view name(locale);
    const std::size_t cut = name.find('_');
    const std::string_view language = name.substr(0, cut);
    if (cut != std::string_view::npos && !is_region(name.substr(cut + 1))) return false;
    for (const std::string_view known : kLanguages)
        if (language == known) return true;
    return false;
}

struct SortKeyMaker::Collation {
    UCollator* collator;
};

SortKeyMaker::SortKeyMaker(const std::string& locale) {
    const Icu& icu = zarvik::icu();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = icu.open(locale.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator = icu.open("", &status);
    }
    if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU collator: ") + icu.error_name(status));
    // Secondary strength: accents count, case does not.
    icu.set_strength(collator, UCOL_SECONDARY);
    collation_ = new Collation{collator};
}

SortKeyMaker::~SortKeyMaker() {
    icu().close(collation_->collator);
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
    icu().from_utf8(text.data(), static_cast<int32_t>(text.size()), &length, path.data(),
                         static_cast<int32_t>(path.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) length = 0;

    std::string& key = scratch.key;
    const std::size_t guess = 64 + 4 * static_cast<std::size_t>(length);
    if (key.size() < guess) key.resize(guess);
    for (;;) {
        const int32_t needed =
            icu().sort_key(collation_->collator, text.data(), length, reinterpret_cast<uint8_t*>(key.data()),
                            static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size()))  // without the terminating 0
            return std::string(key.data(), needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);
        key.resize(static_cast<std::size_t>(needed));
    }
}

}  // namespace zarvik
