#include "join/ascii_sort_key.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace zarvik {
namespace {

// The printable ASCII characters in the root order of the Unicode collation
// (CLDR), lower case standing for both cases. Each comes with weights of its
// own, none of them ignorable, and no two of them contract into one element,
// so the order of two paths is the order of their first differing character.
constexpr std::string_view kRootOrder = " _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz";

constexpr std::array<unsigned char, 128> make_ranks() {
    std::array<unsigned char, 128> ranks{};
    for (std::size_t place = 0; place < kRootOrder.size(); ++place) {
        const char c = kRootOrder[place];
        ranks[static_cast<unsigned char>(c)] = static_cast<unsigned char>(place + 1);
        if (c >= 'a' && c <= 'z')
            ranks[static_cast<unsigned char>(c - 'a' + 'A')] = static_cast<unsigned char>(place + 1);
    }
    return ranks;
}

constexpr std::array<unsigned char, 128> kRanks = make_ranks();

}  // namespace

bool is_printable_ascii(std::string_view path) {
    for (const char c : path)
        if (c < ' ' || c > '~') return false;
    return true;
}

std::string ascii_sort_key(std::string_view path) {
    std::string key(path.size(), '\0');
    for (std::size_t i = 0; i < path.size(); ++i)
        key[i] = static_cast<char>(kRanks[static_cast<unsigned char>(path[i])]);
    return key;
}

int compare_ascii_sort_keys(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    // Most paths of a list share a long folder: equal bytes are passed over
    // eight at a time, since only where bytes differ can the ranks.
    std::size_t i = 0;
    for (std::uint64_t wa, wb; i + 8 <= common; i += 8) {
        std::memcpy(&wa, a.data() + i, 8);
        std::memcpy(&wb, b.data() + i, 8);
        if (wa != wb) break;
    }
    for (; i < common; ++i) {
        if (a[i] == b[i]) continue;
        const unsigned char rank_a = kRanks[static_cast<unsigned char>(a[i])];
        const unsigned char rank_b = kRanks[static_cast<unsigned char>(b[i])];
        if (rank_a != rank_b) return rank_a < rank_b ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::uint64_t ascii_sort_key_head(std::string_view path) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        head <<= 8;
        if (i < path.size()) head |= kRanks[static_cast<unsigned char>(path[i])];
    }
    return head;
}

}  // namespace zarvik
