#include "join/sorted_file_list.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <tuple>

namespace zarvik {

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

SortedFileList::SortedFileList(const std::string& collation_locale) {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(collation_locale.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator_ = ucol_open("", &status);
    }
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU collator: ") + u_errorName(status));
    // Secondary strength: accents count, case does not.
    ucol_setStrength(collator_, UCOL_SECONDARY);
}

SortedFileList::~SortedFileList() { ucol_close(collator_); }

void SortedFileList::clear() {
    sorted_.clear();
    pending_.clear();
}

void SortedFileList::add(std::string path) {
    std::string key = sort_key_of(path);
    pending_.push_back(Entry{std::move(key), std::move(path)});
}

std::size_t SortedFileList::count() const { return sorted_.size() + pending_.size(); }

const std::string& SortedFileList::entry(std::size_t index) const {
    settle();
    return sorted_.at(index).path;
}

std::string SortedFileList::sort_key_of(std::string_view path) const {
    // Paths are bytes; text that is not UTF-8 collates as U+FFFD and the byte
    // tie-break still keeps such paths apart.
    std::u16string text(path.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, path.data(),
                         static_cast<int32_t>(path.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) length = 0;
    text.resize(static_cast<std::size_t>(length));

    std::string key(64 + 4 * text.size(), '\0');
    for (;;) {
        int32_t needed = ucol_getSortKey(collator_, text.data(), static_cast<int32_t>(text.size()),
                                         reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size())) {
            key.resize(needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);  // drop the terminating 0
            return key;
        }
        key.resize(static_cast<std::size_t>(needed));
    }
}

void SortedFileList::settle() const {
    if (pending_.empty()) return;
    auto before = [](const Entry& a, const Entry& b) {
        return std::tie(a.sort_key, a.path) < std::tie(b.sort_key, b.path);
    };
    std::sort(pending_.begin(), pending_.end(), before);
    const auto middle = static_cast<std::ptrdiff_t>(sorted_.size());
    sorted_.insert(sorted_.end(), std::make_move_iterator(pending_.begin()),
                   std::make_move_iterator(pending_.end()));
    pending_.clear();
    std::inplace_merge(sorted_.begin(), sorted_.begin() + middle, sorted_.end(), before);
}

}  // namespace zarvik
