/*
 * Decodes one UTF-8 sequence at a time. The lead byte sets the length and its payload bits, and
 * each continuation byte adds six more. The result is then refused if it is overlong, above
 * U+10FFFF or, on request, a surrogate. valid_utf8 walks a whole text with this decoder.
 */
#include "text/utf8.h"

namespace zarvik {

Utf8Sequence utf8_sequence_at(std::string_view text, Surrogates surrogates) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads text[0] unchecked, so callers must pass a non-empty view.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length;
    char32_t c;
    char32_t smallest;
    // 0xC0 and 0xC1 fall to the refusal below, as they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, smallest = 0x10000;
    } else {
        return {};
    }
    // A lead byte whose sequence runs past the end of `text` is refused, not read beyond it.
    if (text.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // E0 80 80 folds to 0, below 0x800, so it is refused as overlong; F4 90 80 80 folds to
    // 0x110000 and is refused as too high.
    if (c < smallest || c > 0x10FFFF) return {};
    if (surrogates == Surrogates::Refused && c >= 0xD800 && c <= 0xDFFF) return {};
    return {c, length};
}

std::string valid_utf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = utf8_sequence_at(text, Surrogates::Refused).length;
        // A refused byte becomes one U+FFFD and only that byte is dropped, so the next byte is
        // tried as a fresh lead.
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            text.remove_prefix(1);
        } else {
            valid.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return valid;
}

}  // namespace zarvik
