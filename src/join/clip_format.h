// Tells, from a file's first bytes, the clip formats that a byte-for-byte join
// cannot serve: containers with one index or header for the whole file, so a
// player stops at the end of the first such clip. MPEG program and transport
// streams and DV are made of self-contained packets and join well; they, and
// anything not recognised, are Other. Plain C++, shared by every platform.
#pragma once

#include <cstddef>
#include <span>

namespace zarvik {

enum class ClipFormat { Other, Mp4, Matroska, Avi, Asf };

// How many first bytes clip_format_of() needs to tell every format apart.
inline constexpr std::size_t kClipFormatHeadSize = 16;

// `head` is the file's first bytes (fewer when the file is shorter).
ClipFormat clip_format_of(std::span<const unsigned char> head);

}  // namespace zarvik
