// The first bytes of a clip tell the formats that a byte-for-byte join cannot
// serve, and the common files that are no video at all; anything else, however
// short or strange, is Other.
#include <gtest/gtest.h>

#include <string>

#include "join/clip_format.h"

namespace zarvik {
namespace {

// One case: the bytes a clip starts with and the ClipFormat that clip_format_of must give for
// them. The bytes are held in a std::string so that the zero bytes several heads contain are kept.
struct Head {
    // Becomes the test's name through the lambda passed to INSTANTIATE_TEST_SUITE_P, so it must
    // hold only the letters, digits and underscores that googletest accepts in a parameter name.
    const char *name;
    std::string bytes;
    ClipFormat format;
};

class ClipFormatTest : public ::testing::TestWithParam<Head> {};

// Runs once per instantiated case, comparing the format found for that case's bytes with the
// format it expects.
TEST_P(ClipFormatTest, IsToldByTheFirstBytes) {
    const std::string &bytes = GetParam().bytes;
    // Views the string's bytes as unsigned char without copying. The span covers the string's full
    // size, so embedded zeros and the empty head reach clip_format_of as they are.
    const auto head = std::span(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    EXPECT_EQ(clip_format_of(head), GetParam().format);
}

using namespace std::string_literals;

// Enough plain text to tell it is text.
const std::string kLine = "Cut the first clip after the titles, then keep the rest as it is.\n";

// The `s` suffix matters here. Without it, a literal such as the Mp4 head would stop at its first
// '\0' and build an empty string. Near misses sit beside matches: Wave shares Avi's first four
// bytes yet is Other, AsfCutShort and ThreeBytes are cut-off starts of the Asf and Matroska heads,
// and BmLetters and BzhLetters must stay Text. Text needs length: TooShortToTell is Other, while
// text the size of kLine is Text. One control byte or non-UTF-8 byte also makes it Other.
INSTANTIATE_TEST_SUITE_P(
    Heads, ClipFormatTest,
    ::testing::Values(Head{"Mp4",
                           "\0\0\0\x20"
                           "ftypisom\0\0\2\0"s,
                           ClipFormat::Mp4},
                      Head{"QuickTime",
                           "\0\0\0\x14"
                           "ftypqt  "s,
                           ClipFormat::Mp4},
                      Head{"Matroska", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81"s, ClipFormat::Matroska},
                      Head{"Avi",
                           "RIFF\x10\0\0\0"
                           "AVI LIST"s,
                           ClipFormat::Avi},
                      Head{"Wave",
                           "RIFF\x10\0\0\0"
                           "WAVEfmt "s,
                           ClipFormat::Other},
                      Head{"Asf", "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s, ClipFormat::Asf},
                      Head{"AsfCutShort", "\x30\x26\xB2\x75\x8E\x66\xCF\x11"s, ClipFormat::Other},
                      Head{"MpegProgramStream", "\0\0\1\xBA\x44\0\4\0\4\1"s, ClipFormat::Other},
                      Head{"MpegTransportStream", "\x47\x40\x00\x10\x00"s, ClipFormat::Other},
                      Head{"FtypTooEarly", "ftyp\0\0\0\0"s, ClipFormat::Other},
                      Head{"ThreeBytes", "\x1A\x45\xDF"s, ClipFormat::Other}, Head{"Empty", ""s, ClipFormat::Other},
                      // What is no video at all.
                      Head{"Ascii", "notes about the clips\r\n\tsecond line\n" + kLine, ClipFormat::Text},
                      Head{"Utf8", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC " + kLine, ClipFormat::Text},
                      Head{"Utf8CutAtTheEnd", kLine + "Caf\xE2\x82", ClipFormat::Text},
                      Head{"TooShortToTell", "a few words"s, ClipFormat::Other},
                      Head{"Utf8WithMark", "\xEF\xBB\xBFno"s, ClipFormat::Text},
                      Head{"Utf16WithMark", "\xFF\xFEn\0o\0"s, ClipFormat::Text},
                      Head{"Latin1IsNotUtf8", "Caf\xE9 au lait " + kLine, ClipFormat::Other},
                      Head{"ControlByte", kLine + "text\x01more", ClipFormat::Other},
                      Head{"Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, ClipFormat::Picture},
                      Head{"Jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, ClipFormat::Picture},
                      Head{"JpegMarkOnly", "\xFF\xD8\xFF\x01\0\x10JFIF"s, ClipFormat::Other},
                      Head{"Gif", "GIF89a\x10\0"s, ClipFormat::Picture},
                      Head{"Tiff", "II*\0\x08\0\0\0"s, ClipFormat::Picture},
                      Head{"WebP", "RIFF\x10\0\0\0WEBPVP8 "s, ClipFormat::Picture},
                      Head{"Bmp", "BM\x36\x10\0\0\0\0\0\0\x36\0"s, ClipFormat::Picture},
                      Head{"BmLetters", "BMW owners' trip, part 1\n" + kLine, ClipFormat::Text},
                      Head{"Heic", "\0\0\0\x18" "ftypheic\0\0\0\0"s, ClipFormat::Picture},
                      Head{"Pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"s, ClipFormat::Pdf},
                      Head{"Zip", "PK\x03\x04\x14\0\0\0\x08\0"s + std::string(16, '\x01') + "\x09\0\0\0clip1.mpg"s,
                           ClipFormat::Archive},
                      Head{"Docx",
                           "PK\x03\x04\x14\0\x06\0\x08\0"s + std::string(16, '\x01') + "\x13\0\0\0[Content_Types].xml"s,
                           ClipFormat::OfficeDocument},
                      Head{"Odt",
                           "PK\x03\x04\x0A\0\0\0\0\0"s + std::string(16, '\x01') +
                               "\x08\0\0\0mimetypeapplication/vnd.oasis.opendocument.text"s,
                           ClipFormat::OfficeDocument},
                      Head{"OldWordDocument", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0"s, ClipFormat::OfficeDocument},
                      Head{"Gzip", "\x1F\x8B\x08\0"s, ClipFormat::Archive},
                      Head{"Xz", "\xFD" "7zXZ\0\0\x04"s, ClipFormat::Archive},
                      Head{"SevenZip", "7z\xBC\xAF\x27\x1C\0\x04"s, ClipFormat::Archive},
                      Head{"Rar", "Rar!\x1A\x07\x01\0"s, ClipFormat::Archive},
                      Head{"Bzip2", "BZh91AY&SY\x01\x02"s, ClipFormat::Archive},
                      Head{"BzhLetters", "BZh9 is not a compressed stream; " + kLine, ClipFormat::Text},
                      Head{"Tar", "clip1.mpg"s + std::string(248, '\0') + "ustar\0" "00"s, ClipFormat::Archive}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik
