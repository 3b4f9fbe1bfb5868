/*
 * Makes a real file system for a test and holds it mounted until destruction. The constructor
 * creates a mount point and checks for root and the loop or FUSE devices. For bindfs it mounts
 * over a folder beside that mount point. For the other kinds it makes a sparse image with
 * truncate, formats it with the kind's mkfs tool and mounts it. Any failure is kept as text in
 * why_not_. mount_image and unmount share mounted_ and loop_device_, so unmount undoes only what a
 * mount did, and cut_power swaps the image for a copy between the two.
 */
#include "faults/scratch_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <vector>

namespace zarvik::faults {

const FileSystemCase kEveryFileSystem[5] = {{"Ext4", FileSystemKind::Ext4},
                                            {"Btrfs", FileSystemKind::Btrfs},
                                            {"Xfs", FileSystemKind::Xfs},
                                            {"ExfatFuse", FileSystemKind::ExfatFuse},
                                            {"Bindfs", FileSystemKind::Bindfs}};
// Bindfs is left out because it never sets image_, so cut_power would have nothing to copy.
const FileSystemCase kFileSystemsOnImages[4] = {{"Ext4", FileSystemKind::Ext4},
                                                {"Btrfs", FileSystemKind::Btrfs},
                                                {"Xfs", FileSystemKind::Xfs},
                                                {"ExfatFuse", FileSystemKind::ExfatFuse}};

std::ostream& operator<<(std::ostream& out, const FileSystemCase& value) { return out << value.name; }

bool on_ci() {
    // Only the exact value "true" counts; "1" or "yes" do not.
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

std::string find_tool(const std::string& name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The system folders come after PATH, so a copy on PATH wins, yet sbin tools are still found
    // when PATH leaves them out.
    path += ":/sbin:/usr/sbin:/bin:/usr/bin";
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        // Empty entries, from "::" or a trailing colon, are skipped so the tool is never looked
        // for as "/name".
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

int run_tool(const std::vector<std::string>& command, std::string* said) {
    const std::string tool = find_tool(command.front());
    if (tool.empty()) {
        if (said) *said = command.front() + " is not installed";
        return -1;
    }
    const testing::RunResult run =
        testing::run_program(tool, std::vector<std::string>(command.begin() + 1, command.end()));
    // Standard output comes first, which losetup --show relies on to report its device.
    if (said) *said = run.out + run.err;
    // A tool killed by a signal reports 128 plus the signal, so SIGKILL (9) gives 137 and never
    // reads as success.
    return run.exited ? run.exit_status : 128 + run.signal;
}

namespace {

// xfs will not make anything smaller; the others are content with it too.
constexpr const char* kImageSize = "320M";

struct Tools {
    std::vector<std::string> make;  // the image's path is added
    const char* type;               // for mount -t; nullptr: mounted through FUSE
};

Tools tools_for(FileSystemKind kind) {
    switch (kind) {
        case FileSystemKind::Ext4: return {{"mkfs.ext4", "-q", "-F"}, "ext4"};
        case FileSystemKind::Btrfs: return {{"mkfs.btrfs", "-q", "-f"}, "btrfs"};
        case FileSystemKind::Xfs: return {{"mkfs.xfs", "-q", "-f"}, "xfs"};
        // A null type sends mount_image down the losetup and mount.exfat-fuse path.
        case FileSystemKind::ExfatFuse: return {{"mkfs.exfat"}, nullptr};
        case FileSystemKind::Bindfs: return {{}, nullptr};
    }
    return {};
}

}  // namespace

ScratchFileSystem::ScratchFileSystem(FileSystemKind kind) : kind_(kind) {
    // folder_ ends in "/" so callers can append names directly.
    folder_ = work_ / "mnt/";
    mkdir(folder_.c_str(), 0755);
    // Returning here leaves mounted_ false, so the destructor's unmount runs no tool.
    if (geteuid() != 0) {
        why_not_ = "making and mounting file systems needs root";
        return;
    }
    std::vector<const char*> devices;
    // exfat needs both devices, bindfs only /dev/fuse, and the kernel file systems only the loop
    // device.
    if (kind != FileSystemKind::Bindfs) devices.push_back("/dev/loop-control");
    if (kind == FileSystemKind::ExfatFuse || kind == FileSystemKind::Bindfs) devices.push_back("/dev/fuse");
    for (const char* device : devices) {
        if (access(device, R_OK | W_OK) != 0) {
            why_not_ = std::string(device) + ": " + std::strerror(errno);
            lacks_device_ = true;
            return;
        }
    }
    if (kind == FileSystemKind::Bindfs) {
        const std::string below = work_ / "below";
        mkdir(below.c_str(), 0755);
        std::string said;
        if (run_tool({"bindfs", below, folder_}, &said) != 0) {
            why_not_ = "bindfs: " + said;
            return;
        }
        // The trailing slash matches folder_'s form.
        beneath_ = below + "/";
        mounted_ = true;
        return;
    }
    image_ = work_ / "disk.img";
    std::string said;
    if (run_tool({"truncate", "-s", kImageSize, image_}, &said) != 0) {
        why_not_ = "truncate: " + said;
        return;
    }
    std::vector<std::string> make = tools_for(kind).make;
    make.push_back(image_);
    if (run_tool(make, &said) != 0) {
        why_not_ = make.front() + ": " + said;
        return;
    }
    // mount_image returns "" on success, which clears why_not_.
    why_not_ = mount_image(image_);
}

ScratchFileSystem::~ScratchFileSystem() { unmount(); }

std::string ScratchFileSystem::mount_image(const std::string& image) {
    std::string said;
    const char* type = tools_for(kind_).type;
    if (type != nullptr) {
        if (run_tool({"mount", "-t", type, "-o", "loop", image, folder_}, &said) != 0) return "mount: " + said;
    } else {
        if (run_tool({"losetup", "-f", "--show", image}, &said) != 0) return "losetup: " + said;
        // losetup --show prints the device it took; only its first line is kept.
        loop_device_ = said.substr(0, said.find('\n'));
        if (run_tool({"mount.exfat-fuse", loop_device_, folder_}, &said) != 0) {
            // The loop device is detached at once and forgotten, so unmount will not detach it
            // again.
            run_tool({"losetup", "-d", loop_device_});
            loop_device_.clear();
            return "mount.exfat-fuse: " + said;
        }
    }
    mounted_ = true;
    // Run after mounting, so the mode lands on the new file system's root, not the mount point
    // beneath it.
    chmod(folder_.c_str(), 0755);
    return "";
}

void ScratchFileSystem::unmount() {
    // umount's status is ignored; mounted_ is cleared either way.
    if (mounted_) run_tool({"umount", folder_});
    mounted_ = false;
    if (!loop_device_.empty()) run_tool({"losetup", "-d", loop_device_});
    loop_device_.clear();
}

std::string ScratchFileSystem::cut_power() {
    if (image_.empty()) return "no disk image to cut the power of";
    const std::string copy = work_ / "after-power-cut.img";
    std::string said;
    // Read through the image's own file: exactly what reached the "disk".
    if (run_tool({"cp", "--sparse=always", image_, copy}, &said) != 0) return "cp: " + said;
    // Unmounting only after the copy matters: umount would first flush pending writes into the
    // image.
    unmount();
    image_ = copy;
    return mount_image(copy);
}

}  // namespace zarvik::faults
