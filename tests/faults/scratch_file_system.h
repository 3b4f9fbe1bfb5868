// Real file systems of several kinds, made fresh for a test: ext4, btrfs and
// xfs on loop devices, and two FUSE file systems without O_TMPFILE (exfat, as
// on a USB stick, and bindfs over a folder). Needs root and the tools of each;
// where either is missing, says why, so that the test can skip (or, on CI,
// fail).
#pragma once

#include <optional>
#include <string>

#include "support/test_support.h"

namespace zarvik::faults {

enum class FileSystemKind { Ext4, Btrfs, Xfs, ExfatFuse, Bindfs };

struct FileSystemCase {
    const char* name;
    FileSystemKind kind;
};
std::ostream& operator<<(std::ostream& out, const FileSystemCase& value);

// ext4, btrfs, xfs, exfat (FUSE), bindfs (FUSE).
extern const FileSystemCase kEveryFileSystem[5];
// Those on a disk image, whose power can be cut: all but bindfs.
extern const FileSystemCase kFileSystemsOnImages[4];

class ScratchFileSystem {
public:
    explicit ScratchFileSystem(FileSystemKind kind);
    ~ScratchFileSystem();  // unmounts and forgets it
    ScratchFileSystem(const ScratchFileSystem&) = delete;
    ScratchFileSystem& operator=(const ScratchFileSystem&) = delete;

    // "" once mounted; otherwise why it could not be.
    const std::string& why_not() const { return why_not_; }
    // The machine has no loop or FUSE device: nothing can make such a file
    // system here, CI or not, so the case is skipped rather than failed.
    bool lacks_device() const { return lacks_device_; }
    // The mounted file system's top folder, ending in "/".
    const std::string& folder() const { return folder_; }
    // For bindfs, the folder it shows, reached directly (ending in "/");
    // "" for the others.
    const std::string& folder_beneath() const { return beneath_; }

    // As if the power went at this moment: the disk image is copied as it
    // stands (what the file system has not written to its disk yet is not in
    // it), this file system goes, and the copy is mounted in its place, where
    // it replays its journal. Returns "" or what failed. Only for file systems
    // on images.
    std::string cut_power();

private:
    std::string mount_image(const std::string& image);
    void unmount();

    FileSystemKind kind_;
    testing::TempFolder work_;  // images and the mount point
    std::string folder_;
    std::string beneath_;
    std::string image_;
    std::string loop_device_;  // set while exfat's FUSE daemon holds one
    bool mounted_ = false;
    std::string why_not_;
    bool lacks_device_ = false;
};

// Skips the test with `why`, except on CI (CI=true), where whatever the
// machine lacks must be installed by scripts/packages.sh: there it fails.
#define ZARVIK_SKIP_OR_FAIL_ON_CI(why)                                               \
    do {                                                                             \
        const std::string zarvik_why = (why);                                        \
        if (::zarvik::faults::on_ci()) FAIL() << "cannot run on CI: " << zarvik_why; \
        GTEST_SKIP() << zarvik_why;                                                  \
    } while (0)

bool on_ci();

// Runs a system tool (found on PATH, /sbin or /usr/sbin): its exit status, or
// -1 when it is not there, with what it said in `said`.
int run_tool(const std::vector<std::string>& command, std::string* said = nullptr);
// The tool's full path, or "" when it is not installed.
std::string find_tool(const std::string& name);

}  // namespace zarvik::faults
