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

}  // namespace zarvik
