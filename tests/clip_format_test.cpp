// The first bytes of a clip tell the formats that a byte-for-byte join cannot
// serve; anything else, however short or strange, is Other.
#include <gtest/gtest.h>

#include <string>

#include "join/clip_format.h"

namespace zarvik {
namespace {

struct Head {
    const char *name;
    std::string bytes;
    ClipFormat format;
};

class ClipFormatTest : public ::testing::TestWithParam<Head> {};

TEST_P(ClipFormatTest, IsToldByTheFirstBytes) {
    const std::string &bytes = GetParam().bytes;
    const auto head = std::span(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    EXPECT_EQ(clip_format_of(head), GetParam().format);
}

using namespace std::string_literals;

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
                      Head{"ThreeBytes", "\x1A\x45\xDF"s, ClipFormat::Other}, Head{"Empty", ""s, ClipFormat::Other}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik
