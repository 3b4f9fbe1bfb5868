#include "join/sorted_file_list.h"

#include <algorithm>
#include <cstdint>

namespace zarvik {

SortedFileList::SortedFileList(const std::string& collation_locale) : keys_(collation_locale) {}

SortedFileList::~SortedFileList() = default;

void SortedFileList::clear() {
    sorted_.clear();
    pending_.clear();
}

void SortedFileList::add(std::string path) {
    std::string key = keys_.key_of(path);
    pending_.push_back(Entry{std::move(key), std::move(path)});
}

std::size_t SortedFileList::count() const { return sorted_.size() + pending_.size(); }

const std::string& SortedFileList::entry(std::size_t index) const {
    settle();
    return sorted_.at(index).path;
}

namespace {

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
