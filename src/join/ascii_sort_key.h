// Sort keys for paths of printable ASCII only, made without a collator: most
// paths are such, and opening a collation (ICU: loading the library and its
// data) costs more than a small join. Used only where the platform says these
// keys give its collation's order (ascii_keys_follow_collation).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvik {

// Whether every byte of `path` is a printable ASCII character (space to '~').
// Control characters are left to the collator: it ignores most of them.
bool is_printable_ascii(std::string_view path);

// For a printable ASCII path: one byte a character, its place in the Unicode
// collation's root order, where case does not count: space and punctuation,
// then digits, then letters. Compared as bytes, keys order paths as that
// collation does at secondary strength; they never contain a 0 byte.
std::string ascii_sort_key(std::string_view path);

// The order of ascii_sort_key(a) and ascii_sort_key(b) (less than, equal to
// or greater than 0), without making either key.
int compare_ascii_sort_keys(std::string_view a, std::string_view b);

// The first eight bytes of ascii_sort_key(path) in one number, the first in
// its highest byte, 0 past the path's end. Where two paths' numbers differ,
// they order them as compare_ascii_sort_keys does; where they are equal, it
// must be asked.
std::uint64_t ascii_sort_key_head(std::string_view path);

}  // namespace zarvik
