// The order's absolute form of a path, against the standard library's
// lexical normal form of the working folder joined with it: the quick way
// for plain relative paths must give the same text as the long way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "join/sort_keys.h"

namespace {

TEST(SortingPath, IsTheLexicallyNormalAbsolutePath) {
    const std::filesystem::path here = std::filesystem::current_path();
    for (const char* path : {"a.mpg", "dir/b.mpg", "dir/", "dir/sub/c", ".hidden", "dir/.hidden", "./x.mpg",
                             "x/./y.mpg", "x//y.mpg", "../x.mpg", "x/..", "x/../y.mpg", ".", "..", "a b/ü.mpg",
                             "x.", "x/y.", "...", "x/..y"}) {
        SCOPED_TRACE(path);
        const std::string expected = (here / path).lexically_normal().string();
        EXPECT_EQ(zarvik::sorting_path(path).value_or(path), expected);
    }
}

TEST(SortingPath, LeavesPlainAbsolutePathsAndTidiesTheRest) {
    EXPECT_EQ(zarvik::sorting_path("/clips/a.mpg"), std::nullopt);
    EXPECT_EQ(zarvik::sorting_path("/clips/dir/"), std::nullopt);
    EXPECT_EQ(zarvik::sorting_path("/clips/./a.mpg"), "/clips/a.mpg");
    EXPECT_EQ(zarvik::sorting_path("/clips//x/../a.mpg"), "/clips/a.mpg");
    EXPECT_EQ(zarvik::sorting_path(""), std::nullopt);
}

}  // namespace
