// Turning what a drop carries into the paths to join: local files byte for
// byte, everything else set aside.

#include <QMimeData>

#include <gtest/gtest.h>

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
    // Set as raw bytes, so the CRLF line ends, '#' comment lines and percent escapes reach
    // dropped_paths exactly as the drag source sends them.
    data.setData(QStringLiteral("text/uri-list"), c.uri_list);
    const DroppedPaths dropped = dropped_paths(data);
    EXPECT_EQ(dropped.paths, c.paths);
    EXPECT_EQ(texts(dropped.rejected), c.rejected);
    // carries_local_file must agree with dropped_paths: it is true only when at least one path
    // comes out. For example, WebLinksOnly and FileOnAnotherHost give false.
    EXPECT_EQ(carries_local_file(data), !c.paths.empty());
}

// The lambda names each test after its case's name field, so every name must be a unique
// identifier that GoogleTest accepts.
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

// Plain text that spells a path is not a URI list, so it yields neither a path nor a rejected
// item.
TEST(DroppedPaths, TextWithoutUrlsCarriesNoFile) {
    QMimeData data;
    data.setText(QStringLiteral("/clips/a.mpg"));
    EXPECT_FALSE(carries_local_file(data));
    const DroppedPaths dropped = dropped_paths(data);
    EXPECT_TRUE(dropped.paths.empty());
    EXPECT_TRUE(dropped.rejected.empty());
}

// The local file sits between two remote links. Only the remote ones may appear in the report, one
// line each, in the order they were dropped.
TEST(DroppedPaths, ReportsEachItemLeftOut) {
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.com/a.mpg")), QUrl::fromLocalFile(QStringLiteral("/clips/a.mpg")),
                  QUrl(QStringLiteral("ftp://example.com/b.mpg"))});
    ::testing::internal::CaptureStderr();
    // report_rejected writes to standard error, which CaptureStderr collects so the whole text can
    // be compared at once.
    report_rejected(dropped_paths(data));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zarvik: https://example.com/a.mpg: not a local file\n"
              "zarvik: ftp://example.com/b.mpg: not a local file\n");
}

}  // namespace
}  // namespace zarvik
