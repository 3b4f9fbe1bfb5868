/*
 * Keeps a name that is printed on one line from breaking that line. shown_name scans the name with
 * control_length. A name with no control characters comes back as it is, and an empty one comes
 * back as ''. Otherwise the name is rebuilt in shell quoting: plain runs go in '...' and control
 * runs in $'...', with escapes from append_escaped. For example, "a\nb" becomes 'a'$'\n''b'.
 * say_about joins such a name to a reason and hands the line to say.
 */
#include "front/say.h"

#include <cstdio>

namespace zarvik {
namespace {

// The controls of ASCII and of Latin-1 (U+0080..U+009F, two bytes in UTF-8):
// terminals act on both.
std::size_t control_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // ASCII controls (below 0x20, and DEL) are one byte long.
    if (byte(i) < 0x20 || byte(i) == 0x7F) return 1;
    // A C1 control is 0xC2 followed by 0x80..0x9F. Counting it as two bytes escapes both together,
    // so U+0085 becomes \302\205 and no stray lead byte is left behind.
    if (byte(i) == 0xC2 && i + 1 < text.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) return 2;
    return 0;
}

void append_escaped(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\a': out += "\\a"; return;
        case '\b': out += "\\b"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\v': out += "\\v"; return;
        case '\f': out += "\\f"; return;
        case '\r': out += "\\r"; return;
        default: break;
    }
    char octal[8];
    // Any other byte is written as three octal digits, so ESC (0x1B) becomes \033. The largest
    // value, \377, plus the terminator fits in the buffer.
    std::snprintf(octal, sizeof octal, "\\%03o", byte);
    out += octal;
}

}  // namespace

std::string shown_name(std::string_view name) {
    bool has_control = false;
    // The scan stops at the first control it finds, since one is enough to quote the whole name.
    for (std::size_t i = 0; i < name.size() && !has_control; ++i) has_control = control_length(name, i) > 0;
    // An empty name would leave "zarvik: : reason".
    if (name.empty()) return "''";
    if (!has_control) return std::string(name);

    // Plain runs in '...' (a quote inside as '\''), controls in $'...'.
    std::string out;
    bool in_plain = false, in_controls = false;
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t length = control_length(name, i); length > 0) {
            if (in_plain) out += '\'', in_plain = false;
            if (!in_controls) out += "$'", in_controls = true;
            for (std::size_t k = 0; k < length; ++k) append_escaped(out, static_cast<unsigned char>(name[i + k]));
            i += length;
            continue;
        }
        if (in_controls) out += '\'', in_controls = false;
        // A quote is written as \' between runs, never inside one, so it's becomes 'it'\''s'.
        if (name[i] == '\'') {
            if (in_plain) out += '\'', in_plain = false;
            out += "\\'";
        } else {
            if (!in_plain) out += '\'', in_plain = true;
            out += name[i];
        }
        ++i;
    }
    // Closes whichever run is still open at the end.
    if (in_plain || in_controls) out += '\'';
    return out;
}

void say_about(std::string_view name, std::string_view reason) {
    say(shown_name(name) + ": " + std::string(reason));
}

}  // namespace zarvik
