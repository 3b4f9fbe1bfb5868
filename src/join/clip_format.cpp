#include "join/clip_format.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zarvik {
namespace {

using Head = std::span<const unsigned char>;

template <std::size_t N>
bool has_at(Head head, std::size_t offset, const std::array<unsigned char, N> &bytes) {
    return head.size() >= offset + N && std::equal(bytes.begin(), bytes.end(), head.begin() + offset);
}

bool has_at(Head head, std::size_t offset, std::string_view text) {
    return head.size() >= offset + text.size() &&
           std::equal(text.begin(), text.end(), head.begin() + offset,
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

bool holds(Head head, std::string_view text) {
    return std::search(head.begin(), head.end(), text.begin(), text.end(), [](unsigned char a, char b) {
               return a == static_cast<unsigned char>(b);
           }) != head.end();
}

constexpr std::array<unsigned char, 4> kEbml{0x1A, 0x45, 0xDF, 0xA3};
// The ASF header object's GUID, 75B22630-668E-11CF-A6D9-00AA0062CE6C, as
// stored.
constexpr std::array<unsigned char, 16> kAsfHeader{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                   0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::array<unsigned char, 8> kPng{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Two or three bytes would match one random file in some thousands: a
// byte more of each mark, with the values it always has.
constexpr std::array<unsigned char, 3> kJpeg{0xFF, 0xD8, 0xFF};
constexpr std::array<unsigned char, 4> kTiffLittle{'I', 'I', 0x2A, 0x00};
constexpr std::array<unsigned char, 4> kTiffBig{'M', 'M', 0x00, 0x2A};
constexpr std::array<unsigned char, 4> kBmpReserved{0, 0, 0, 0};
constexpr std::array<unsigned char, 4> kZip{'P', 'K', 0x03, 0x04};
constexpr std::array<unsigned char, 4> kEmptyZip{'P', 'K', 0x05, 0x06};
constexpr std::array<unsigned char, 3> kGzip{0x1F, 0x8B, 0x08};  // deflate, its only method
constexpr std::array<unsigned char, 6> kXz{0xFD, '7', 'z', 'X', 'Z', 0x00};
constexpr std::array<unsigned char, 6> k7z{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::array<unsigned char, 6> kRar{'R', 'a', 'r', '!', 0x1A, 0x07};
constexpr std::array<unsigned char, 4> kZstd{0x28, 0xB5, 0x2F, 0xFD};
// Compound files hold the old Word, Excel and PowerPoint documents.
constexpr std::array<unsigned char, 8> kCompoundFile{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// An ISO media file whose brand is a still picture (HEIF, AVIF) rather than
// a movie.
bool is_picture_brand(Head head) {
    for (const std::string_view brand : {"heic", "heix", "mif1", "msf1", "avif", "avis"})
        if (has_at(head, 8, brand)) return true;
    return false;
}

// A ZIP whose first member names an Office Open XML or OpenDocument file.
bool is_zipped_document(Head head) {
    if (head.size() < 30) return false;
    const std::size_t name_size = head[26] | static_cast<std::size_t>(head[27]) << 8;
    const std::string_view name_ends[] = {"[Content_Types].xml", "_rels/", "word/", "xl/", "ppt/", "docProps/"};
    for (const std::string_view name : name_ends)
        if (name_size >= name.size() && has_at(head, 30, name)) return true;
    // OpenDocument's first member is "mimetype", stored as it stands.
    return has_at(head, 30, "mimetype") && holds(head, "application/vnd.oasis.opendocument");
}

bool is_bzip2(Head head) {
    return has_at(head, 0, "BZh") && head.size() > 3 && head[3] >= '1' && head[3] <= '9' &&
           (has_at(head, 4, "1AY&SY") ||
            has_at(head, 4, std::array<unsigned char, 6>{0x17, 0x72, 0x45, 0x38, 0x50, 0x90}));
}

bool is_jpeg(Head head) {
    if (!has_at(head, 0, kJpeg) || head.size() < 4) return false;
    const unsigned char marker = head[3];
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xDB || marker == 0xC0 || marker == 0xC4 ||
           marker == 0xFE;
}

bool is_printable_ascii(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Text: printable characters, the usual white space, and whole UTF-8
// sequences (one cut off by the end of the head is fine); or a byte order
// mark and a first character of plain text. Video of every kind has control
// bytes or NULs in its first few. A few characters are too few to tell text
// from the start of a binary file, and a file that short is no clip anyway.
constexpr std::size_t kTextAtLeast = 64;

bool is_text(Head head) {
    if (has_at(head, 0, std::array<unsigned char, 3>{0xEF, 0xBB, 0xBF}) ||
        (has_at(head, 0, std::array<unsigned char, 2>{0xFF, 0xFE}) && head.size() >= 4 &&
         is_printable_ascii(head[2]) && head[3] == 0) ||
        (has_at(head, 0, std::array<unsigned char, 2>{0xFE, 0xFF}) && head.size() >= 4 && head[2] == 0 &&
         is_printable_ascii(head[3])))
        return true;
    if (head.size() < kTextAtLeast) return false;
    for (std::size_t i = 0; i < head.size();) {
        const unsigned char c = head[i];
        if (c < 0x80) {
            if (!is_printable_ascii(c)) return false;
            ++i;
            continue;
        }
        std::size_t length = 0;
        if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4;
        else
            return false;
        for (std::size_t k = 1; k < length && i + k < head.size(); ++k)
            if ((head[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace

ClipFormat clip_format_of(Head head) {
    if (has_at(head, 4, "ftyp")) return is_picture_brand(head) ? ClipFormat::Picture : ClipFormat::Mp4;
    if (has_at(head, 0, kEbml)) return ClipFormat::Matroska;
    if (has_at(head, 0, "RIFF") && has_at(head, 8, "AVI ")) return ClipFormat::Avi;
    if (has_at(head, 0, kAsfHeader)) return ClipFormat::Asf;

    if (has_at(head, 0, kPng) || is_jpeg(head) || has_at(head, 0, "GIF87a") || has_at(head, 0, "GIF89a") ||
        has_at(head, 0, kTiffLittle) || has_at(head, 0, kTiffBig) ||
        (has_at(head, 0, "RIFF") && has_at(head, 8, "WEBP")) || (has_at(head, 0, "BM") && has_at(head, 6, kBmpReserved)))
        return ClipFormat::Picture;
    if (has_at(head, 0, "%PDF-")) return ClipFormat::Pdf;
    if (has_at(head, 0, kCompoundFile)) return ClipFormat::OfficeDocument;
    if (has_at(head, 0, kZip)) return is_zipped_document(head) ? ClipFormat::OfficeDocument : ClipFormat::Archive;
    if (has_at(head, 0, kEmptyZip) || has_at(head, 0, kGzip) || has_at(head, 0, kXz) || has_at(head, 0, k7z) ||
        has_at(head, 0, kRar) || has_at(head, 0, kZstd) || is_bzip2(head) || has_at(head, 257, "ustar"))
        return ClipFormat::Archive;
    if (is_text(head)) return ClipFormat::Text;
    return ClipFormat::Other;
}

}  // namespace zarvik
