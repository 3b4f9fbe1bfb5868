// Tells, from a file's first bytes, the inputs that a byte-for-byte join of
// video cannot serve: clip containers with one index or header for the whole
// file, so a player stops at the end of the first such clip, and common files
// that are no video at all (text, pictures, PDF, archives, office documents),
// most often picked up by mistake beside the clips. MPEG program and transport
// streams and DV are made of self-contained packets and join well; they, and
// anything not recognised, are Other. Plain C++, shared by every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zarvik {

enum class ClipFormat : std::uint8_t { Other, Mp4, Matroska, Avi, Asf, Text, Picture, Pdf, Archive, OfficeDocument };

// How many first bytes clip_format_of() looks at: enough for a tar archive's
// mark (at 257) and for the first member's name of a ZIP-based document.
inline constexpr std::size_t kClipFormatHeadSize = 512;

// `head` is the file's first bytes (fewer when the file is shorter).
ClipFormat clip_format_of(std::span<const unsigned char> head);

}  // namespace zarvik
