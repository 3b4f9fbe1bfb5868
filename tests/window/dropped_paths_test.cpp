// Turning what a drop carries into the paths to join: local files byte for
// byte, everything else set aside.

#include <QMimeData>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "front/window/dropped_paths.h"

namespace zarvik {
namespace {

QStringList texts(const QList<QUrl>& urls) {
    QStringList out;
    for (const QUrl& url : urls) out << url.toString();
    return out;
}

struct UriListCase {
    const char* name;
    QByteArray uri_list;  // as the drag source sends it
    std::vector<std::string> paths;
    QStringList rejected;
};

void PrintTo(const UriListCase& c, std::ostream* os) { *os << c.name; }

class UriListTest : public ::testing::TestWithParam<UriListCase> {};

TEST_P(UriListTest, TakesLocalFilesByteForByteAndSetsTheRestAside) {
    const UriListCase& c = GetParam();
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), c.uri_list);
    const DroppedPaths dropped = dropped_paths(data);
    EXPECT_EQ(dropped.paths, c.paths);
    EXPECT_EQ(texts(dropped.rejected), c.rejected);
    EXPECT_EQ(carries_local_file(data), !c.paths.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Drops, UriListTest,
    ::testing::Values(
        UriListCase{"PlainPathsInTheDropsOrder", "file:///clips/b.mpg\r\nfile:///clips/A.mpg\r\n",
                    {"/clips/b.mpg", "/clips/A.mpg"}, {}},
        UriListCase{"PercentEncodingUndone", "file:///my%20clips/caf%C3%A9%2B%25.mpg\r\n",
                    {"/my clips/caf\xC3\xA9+%.mpg"}, {}},
        // Latin-1 "é" in a name: not UTF-8, so only the raw byte reaches the file.
        UriListCase{"NameThatIsNotUtf8", "file:///clips/caf%E9%FF.mpg\r\n", {"/clips/caf\xE9\xFF.mpg"}, {}},
        UriListCase{"LocalhostIsThisMachine", "file://localhost/clips/a.mpg\r\n", {"/clips/a.mpg"}, {}},
        UriListCase{"MixedDropKeepsOnlyLocalFiles",
                    "https://example.com/a.mpg\r\nfile:///clips/a.mpg\r\nsmb://server/share/b.mpg\r\n",
                    {"/clips/a.mpg"},
                    {"https://example.com/a.mpg", "smb://server/share/b.mpg"}},
        UriListCase{"FileOnAnotherHost", "file://otherhost/clips/a.mpg\r\n", {}, {"file://otherhost/clips/a.mpg"}},
        UriListCase{"CommentsAreNotItems", "# from a file manager\r\nfile:///clips/a.mpg\r\n", {"/clips/a.mpg"}, {}},
        UriListCase{"WebLinksOnly", "https://example.com/a.mpg\r\n", {}, {"https://example.com/a.mpg"}}),
    [](const ::testing::TestParamInfo<UriListCase>& info) { return std::string(info.param.name); });

TEST(DroppedPaths, TextWithoutUrlsCarriesNoFile) {
    QMimeData data;
    data.setText(QStringLiteral("/clips/a.mpg"));
    EXPECT_FALSE(carries_local_file(data));
    const DroppedPaths dropped = dropped_paths(data);
    EXPECT_TRUE(dropped.paths.empty());
    EXPECT_TRUE(dropped.rejected.empty());
}

TEST(DroppedPaths, ReportsEachItemLeftOut) {
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.com/a.mpg")), QUrl::fromLocalFile(QStringLiteral("/clips/a.mpg")),
                  QUrl(QStringLiteral("ftp://example.com/b.mpg"))});
    ::testing::internal::CaptureStderr();
    report_rejected(dropped_paths(data));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zarvik: https://example.com/a.mpg: not a local file\n"
              "zarvik: ftp://example.com/b.mpg: not a local file\n");
}

// What Ctrl+V takes from the clipboard: a file manager's copied files, as a
// URI list, GNOME's list, or paths or file URLs one a line; any other text
// is words, not files, and nothing of it is taken.
struct PastedCase {
    const char* name;
    const char* format;
    QByteArray bytes;
    std::optional<std::vector<std::string>> paths;  // nullopt: refused
};

class PastedTest : public ::testing::TestWithParam<PastedCase> {};

TEST_P(PastedTest, TakesFilesAndRefusesWords) {
    const PastedCase& c = GetParam();
    QMimeData data;
    data.setData(QString::fromLatin1(c.format), c.bytes);
    const std::optional<DroppedPaths> pasted = pasted_paths(data);
    ASSERT_EQ(pasted.has_value(), c.paths.has_value());
    if (pasted) {
        EXPECT_EQ(pasted->paths, *c.paths);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clipboards, PastedTest,
    ::testing::Values(
        PastedCase{"UriList", "text/uri-list", "file:///clips/b.mpg\r\nfile:///clips/a%20b.mpg\r\n",
                   std::vector<std::string>{"/clips/b.mpg", "/clips/a b.mpg"}},
        PastedCase{"GnomeCopiedFiles", "x-special/gnome-copied-files", "copy\nfile:///clips/a.mpg\nfile:///clips/b.mpg",
                   std::vector<std::string>{"/clips/a.mpg", "/clips/b.mpg"}},
        PastedCase{"PathsOneALine", "text/plain", "/clips/a.mpg\n/my clips/b.mpg\n\n",
                   std::vector<std::string>{"/clips/a.mpg", "/my clips/b.mpg"}},
        PastedCase{"FileUrlsAsText", "text/plain", "file:///clips/a.mpg\r\n/clips/b.mpg",
                   std::vector<std::string>{"/clips/a.mpg", "/clips/b.mpg"}},
        PastedCase{"Words", "text/plain", "Joined clips for Sunday", std::nullopt},
        PastedCase{"APathAndWords", "text/plain", "/clips/a.mpg\nsee above", std::nullopt},
        PastedCase{"WebLink", "text/plain", "https://example.com/a.mpg", std::nullopt},
        PastedCase{"NoLineAtAll", "text/plain", "\n\n", std::nullopt},
        PastedCase{"APicture", "image/png", "\x89PNG", std::nullopt}),
    [](const ::testing::TestParamInfo<PastedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik
