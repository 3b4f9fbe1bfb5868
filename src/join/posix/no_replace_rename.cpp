#include "join/posix/no_replace_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zarvik {

int rename_without_replacing(const char* from, const char* to) {
    return rename_without_replacing_at(AT_FDCWD, from, AT_FDCWD, to);
}

int rename_without_replacing_at(int from_folder, const char* from, int to_folder, const char* to) {
    if (renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    // A file system that cannot promise it (some FUSE ones, NFS): a link
    // fails where the name is taken, and the old name then goes.
    if (linkat(from_folder, from, to_folder, to, 0) == 0)
        return unlinkat(from_folder, from, 0) == 0 ? 0 : errno;
    if (errno == EEXIST) return EEXIST;
    // No links either (FAT, exFAT): looked at first, with a moment's window
    // in which another program could take the name.
    struct stat info {};
    if (fstatat(to_folder, to, &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(from_folder, from, to_folder, to) == 0 ? 0 : errno;
}

}  // namespace zarvik
