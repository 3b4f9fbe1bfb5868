/*
 * Opens a file for loading only after checking, through descriptors, every folder from the root
 * down to the file, and then the file itself, for who owns it and who may write to it. realpath
 * resolves the folder, and the result is split into components. Each component is opened relative
 * to the one before it, with O_NOFOLLOW. doubt_about gives the first reason to refuse, and refused
 * or untrusted builds the failing result, which callers tell apart by its untrusted flag.
 */
#include "front/posix/loadable_file.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace zarvik {
namespace {

// Accepted owners are root, the real user, and the owner of the file that /proc/self/exe names.
bool trusted_owner(uid_t owner) {
    if (owner == 0 || owner == getuid()) return true;
    struct stat program {};
    return stat("/proc/self/exe", &program) == 0 && owner == program.st_uid;
}

// A group of the owner's alone (the "user private group" many systems give
// each user, with a umask that leaves new folders group-writable): writable
// by that group is writable by the owner only.
bool owners_own_group(gid_t group, uid_t owner) {
    const passwd* user = getpwuid(owner);
    const struct group* entry = getgrgid(group);
    // The owner's private group is the owner's primary group, with no listed members and the same
    // name as the user.
    return user != nullptr && entry != nullptr && user->pw_gid == group && entry->gr_mem != nullptr &&
           entry->gr_mem[0] == nullptr && std::strcmp(entry->gr_name, user->pw_name) == 0;
}

// Why code at or below what `info` describes could be another user's, or "".
std::string doubt_about(const struct stat& info, const std::string& path, bool above) {
    if (!trusted_owner(info.st_uid))
        return path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    // The sticky bit excuses write permission only in folders above; the folder holding the file
    // and the file itself get no such pass.
    const bool sticky_folder_above = above && (info.st_mode & S_ISVTX) != 0;
    if ((info.st_mode & S_IWOTH) != 0 && !sticky_folder_above) return path + " can be written by every user";
    if ((info.st_mode & S_IWGRP) != 0 && !sticky_folder_above && !owners_own_group(info.st_gid, info.st_uid))
        return path + " can be written by the users of its group";
    return "";
}

LoadableFile refused(std::string why) { return LoadableFile{-1, std::move(why), false}; }
LoadableFile untrusted(std::string doubt) { return LoadableFile{-1, std::move(doubt), true}; }

}  // namespace

LoadableFile open_loadable(const std::string& folder, const std::string& name) {
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
    if (!real) return refused(folder + ": " + std::strerror(errno));
    std::vector<std::string> components;
    // "/opt/z" splits into {"opt", "z"}, since start 1 skips the leading slash; for "/" nothing is
    // added, and only the root is checked.
    for (std::size_t start = 1, end; start < std::strlen(real.get()); start = end + 1) {
        end = std::string_view(real.get()).find('/', start);
        if (end == std::string_view::npos) end = std::strlen(real.get());
        components.emplace_back(real.get() + start, end - start);
    }
    int at = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::string walked = "/";
    for (std::size_t i = 0;; ++i) {
        struct stat info {};
        if (at < 0 || fstat(at, &info) != 0) {
            const int error = errno;
            if (at >= 0) close(at);
            return refused(walked + ": " + std::strerror(error));
        }
        // When i equals the component count, `at` is the folder itself, so it is checked with
        // above set to false.
        const bool last = i == components.size();
        if (std::string doubt = doubt_about(info, walked, !last); !doubt.empty()) {
            close(at);
            return untrusted(std::move(doubt));
        }
        if (last) break;
        // A component that is a symlink fails to open here; the resulting -1 is reported at the
        // top of the next pass.
        const int next = openat(at, components[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(at);
        at = next;
        walked += components[i] + "/";
    }
    const int fd = openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // errno is saved before close can change it.
    const int open_error = errno;
    close(at);
    const std::string file = walked + name;
    if (fd < 0) return refused(file + ": " + std::strerror(open_error));
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string why = S_ISREG(info.st_mode) ? std::strerror(errno) : "not a regular file";
        close(fd);
        return refused(file + ": " + why);
    }
    if (std::string doubt = doubt_about(info, file, false); !doubt.empty()) {
        close(fd);
        return untrusted(std::move(doubt));
    }
    return LoadableFile{fd, "", false};
}

}  // namespace zarvik
