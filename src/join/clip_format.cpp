#include "join/clip_format.h"

#include <algorithm>
#include <array>

namespace zarvik {
namespace {

template <std::size_t N>
bool has_at(std::span<const unsigned char> head, std::size_t offset, const std::array<unsigned char, N> &bytes) {
    return head.size() >= offset + N && std::equal(bytes.begin(), bytes.end(), head.begin() + offset);
}

constexpr std::array<unsigned char, 4> kFtyp{'f', 't', 'y', 'p'};
constexpr std::array<unsigned char, 4> kEbml{0x1A, 0x45, 0xDF, 0xA3};
constexpr std::array<unsigned char, 4> kRiff{'R', 'I', 'F', 'F'};
constexpr std::array<unsigned char, 4> kAvi{'A', 'V', 'I', ' '};
// The ASF header object's GUID, 75B22630-668E-11CF-A6D9-00AA0062CE6C, as
// stored.
constexpr std::array<unsigned char, 16> kAsfHeader{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                   0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

}  // namespace

ClipFormat clip_format_of(std::span<const unsigned char> head) {
    if (has_at(head, 4, kFtyp)) return ClipFormat::Mp4;
    if (has_at(head, 0, kEbml)) return ClipFormat::Matroska;
    if (has_at(head, 0, kRiff) && has_at(head, 8, kAvi)) return ClipFormat::Avi;
    if (has_at(head, 0, kAsfHeader)) return ClipFormat::Asf;
    return ClipFormat::Other;
}

const char *clip_format_name(ClipFormat format) {
    switch (format) {
        case ClipFormat::Mp4:
            return "an MP4 or QuickTime file";
        case ClipFormat::Matroska:
            return "a Matroska or WebM file";
        case ClipFormat::Avi:
            return "an AVI file";
        case ClipFormat::Asf:
            return "an ASF or WMV file";
        case ClipFormat::Other:
            break;
    }
    return "";
}

std::string clip_format_warning(ClipFormat format) {
    if (format == ClipFormat::Other) return "";
    // The whole clip is in the output, but its one index describes only
    // itself: first in the output, it is all a player shows; later, a player
    // shows the clips before it and rarely this one.
    return std::string(clip_format_name(format)) +
           ", which does not join end to end: a player shows it only when it comes first, and then stops at its end";
}

}  // namespace zarvik
