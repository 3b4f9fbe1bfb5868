/*
 * Converts between UTF-16 and UTF-8. Surrogate pairs are joined into one code point on the way out
 * and split again on the way in. A surrogate that has no partner passes through alone as its own
 * three-byte form.
 */
#include "windows/wide_text.h"

#include "text/utf8.h"

namespace zarvik {
namespace {

// Expects c no greater than 0x10FFFF. Lone surrogates land in the three-byte branch, which is how
// they are carried in UTF-8.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string utf8_from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate directly followed by a low one is joined. A lone high surrogate,
        // or a low one on its own, keeps its own value and is written as three bytes.
        if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            // D83D then DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        append_utf8(out, c);
    }
    return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    while (!text.empty()) {
        // Surrogates are taken one by one, so that a lone one read from a
        // name comes back as it went out.
        auto [c, length] = utf8_sequence_at(text, Surrogates::Taken);
        // A byte that starts no sequence becomes U+FFFD, and one byte is skipped so that decoding
        // resumes at the next byte.
        if (length == 0) {
            c = 0xFFFD;
            length = 1;
        }
        text.remove_prefix(length);
        // The reverse of the joining above: 0x1F600 - 0x10000 = 0xF600, whose top ten bits 0x3D
        // give D83D and low ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace zarvik
