// What the tests of both platforms share: a fresh folder of a test's own, and
// the name an output goes by.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zarvik::testing {

// A fresh folder under the system's temporary folder (on POSIX $TMPDIR, or
// /tmp), removed with everything in it: rights a test took away inside it are
// given back first, and on Windows paths past 260 characters go too. On POSIX
// its mode is 0755, so that a program run as another user can reach it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // UTF-8, ending in the platform's separator, as an output folder is named.
    const std::string& path() const { return path_; }
    // A name (UTF-8, "/" between folders) in it.
    std::string operator/(const std::string& name) const { return path_ + name; }
    std::filesystem::path at(const std::string& name) const;
    // The names in it, sorted, without "." and "..".
    std::vector<std::string> entries() const;

private:
    std::filesystem::path folder_;
    std::string path_;
};

// Whether a file name is an output's: "mpg-HHMM.mpg".
bool is_output_name(const std::string& name);

}  // namespace zarvik::testing
