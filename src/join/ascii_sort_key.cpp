#include "join/ascii_sort_key.h"

#include <array>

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

}  // namespace zarvik
