// UTF-8 as the program reads it from names, which may be any bytes: one
// decoder, for the Windows conversions and for the text sent over D-Bus.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvik {

struct Utf8Sequence {
    char32_t code_point = 0;
    std::size_t length = 0;  // in bytes; 0 where the bytes are no UTF-8 sequence
};

enum class Surrogates { Refused, Taken };

// The sequence at the front of `text` (not empty). Overlong forms, code points
// past U+10FFFF and cut-off sequences are none; the UTF-16 surrogates are
// one each where `surrogates` takes them (so that a lone one read from a
// Windows name comes back as it went out), none where they are refused.
Utf8Sequence utf8_sequence_at(std::string_view text, Surrogates surrogates);

// `text` with every byte that starts no UTF-8 sequence (surrogates refused)
// replaced by U+FFFD, as a file manager shows a name that is not UTF-8.
std::string valid_utf8(std::string_view text);

}  // namespace zarvik
