#include "join/sorted_file_list.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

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

// Strict order of the list: sort key, then bytes. One comparison of each
// string at most, where a tuple's < compares the keys twice when the first
// one is the greater.
bool comes_before(const std::string& key_a, const std::string& path_a, const std::string& key_b,
                  const std::string& path_b) {
    const int order = key_a.compare(key_b);
    return order != 0 ? order < 0 : path_a < path_b;
}

// The 8 bytes of `key` from `from` on as one number, in the order memcmp
// would rank them; past its end, zeros (no sort key byte is 0).
std::uint64_t eight_bytes_from(std::string_view key, std::size_t from) {
    std::uint64_t bytes = 0;
    for (std::size_t i = from; i < from + 8; ++i)
        bytes = (bytes << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return bytes;
}

// Sorts entries by key, then path. The keys of one list share long stretches
// (the folder, then a name's common beginning), which a comparison sort reads
// again in each of its n log n comparisons, from strings all over the heap.
// Instead, a most-significant-first radix sort on 8 bytes at a time: sort
// 16-byte records (the next 8 key bytes as one number, the entry's place) by
// number; each run of equal numbers is sorted the same way on its next bytes,
// after skipping what all of its keys share. Equal keys go by path.
// A template only to name the list's private Entry type.
template <class Entry>
void sort_entries(std::vector<Entry>& entries) {
    const std::size_t count = entries.size();
    if (count < 2) return;
    struct Record {
        std::uint64_t next_bytes;
        std::size_t index;  // the entry's place before sorting
    };
    std::vector<Record> records(count);
    for (std::size_t i = 0; i < count; ++i) records[i].index = i;
    auto key_of = [&](const Record& r) -> std::string_view { return entries[r.index].sort_key; };
    auto by_bytes = [](const Record& a, const Record& b) { return a.next_bytes < b.next_bytes; };

    struct Run {
        std::size_t begin, end;  // records[begin, end): keys equal before `offset`
        std::size_t offset;
    };
    std::vector<Run> runs{{0, count, 0}};
    while (!runs.empty()) {
        auto [begin, end, offset] = runs.back();
        runs.pop_back();
        const std::string_view first = key_of(records[begin]);
        std::size_t shared = first.size();
        for (std::size_t i = begin + 1; i < end && shared > offset; ++i) {
            const std::string_view key = key_of(records[i]);
            const std::size_t limit = std::min(shared, key.size());
            std::size_t same = offset;
            while (same < limit && key[same] == first[same]) ++same;
            shared = same;
        }
        offset = shared;
        for (std::size_t i = begin; i < end; ++i) records[i].next_bytes = eight_bytes_from(key_of(records[i]), offset);
        std::sort(records.begin() + static_cast<std::ptrdiff_t>(begin), records.begin() + static_cast<std::ptrdiff_t>(end),
                  by_bytes);
        for (std::size_t i = begin; i < end;) {
            std::size_t j = i + 1;
            while (j < end && records[j].next_bytes == records[i].next_bytes) ++j;
            if (j - i > 1) {
                // Keys end inside the 8 bytes only where they are equal: a
                // shorter key's zero padding would differ from a longer one's
                // (never zero) byte.
                if (key_of(records[i]).size() <= offset + 8) {
                    std::sort(records.begin() + static_cast<std::ptrdiff_t>(i),
                              records.begin() + static_cast<std::ptrdiff_t>(j),
                              [&entries](const Record& a, const Record& b) {
                                  return entries[a.index].path < entries[b.index].path;
                              });
                } else {
                    runs.push_back({i, j, offset + 8});
                }
            }
            i = j;
        }
    }

    // Puts each entry in its place by following the permutation's cycles,
    // so that no second array of entries is needed.
    for (std::size_t start = 0; start < count; ++start) {
        if (records[start].index == start) continue;
        Entry carried = std::move(entries[start]);
        for (std::size_t hole = start;;) {
            const std::size_t from = records[hole].index;
            records[hole].index = hole;
            if (from == start) {
                entries[hole] = std::move(carried);
                break;
            }
            entries[hole] = std::move(entries[from]);
            hole = from;
        }
    }
}

}  // namespace

std::string SortedFileList::sort_key_of(std::string_view path) const {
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
        const int32_t needed = ucol_getSortKey(collator_, text.data(), length, reinterpret_cast<uint8_t*>(key.data()),
                                               static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size()))  // without the terminating 0
            return std::string(key.data(), needed > 0 ? static_cast<std::size_t>(needed - 1) : 0);
        key.resize(static_cast<std::size_t>(needed));
    }
}

void SortedFileList::settle() const {
    if (pending_.empty()) return;
    sort_entries(pending_);
    if (sorted_.empty()) {
        // The usual case, a list filled in one go: nothing to merge with.
        sorted_.swap(pending_);
        return;
    }
    const auto middle = static_cast<std::ptrdiff_t>(sorted_.size());
    sorted_.insert(sorted_.end(), std::make_move_iterator(pending_.begin()),
                   std::make_move_iterator(pending_.end()));
    pending_.clear();
    std::inplace_merge(sorted_.begin(), sorted_.begin() + middle, sorted_.end(), [](const Entry& a, const Entry& b) {
        return comes_before(a.sort_key, a.path, b.sort_key, b.path);
    });
}

}  // namespace zarvik
