/*
 * Copies `text` byte by byte, passing ASCII letters, digits and any byte listed in `kept` through
 * as they are, and writing each other byte as '%' and two hex digits.
 */
#include "text/percent_encoded.h"

namespace zarvik {

std::string percent_encoded(std::string_view text, std::string_view kept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // The cast keeps bytes from 0x80 up positive, so `byte >> 4` indexes kHex at 8 to 15
        // rather than going negative as a signed char would.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || kept.find(c) != std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += '%';
            // High nibble first: byte 0xE9 gives 'E' then '9', so "%E9".
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

}  // namespace zarvik
