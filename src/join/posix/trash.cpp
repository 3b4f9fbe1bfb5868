// The freedesktop.org trash: the home trash ($XDG_DATA_HOME/Trash) for a file
// on the same file system, otherwise the trash at the top of the file's own
// file system ($topdir/.Trash/$uid where the administrator made a shared
// .Trash, else $topdir/.Trash-$uid). A file is never copied into a trash:
// only a rename keeps it whole and instant.
//
// The top of a shared volume is often writable by everyone (a shared disk, a
// stick mounted for all, /tmp): another user may put folders and links there,
// and rename them while we work. So each trash folder is opened once, without
// following a link, checked through what was opened, and from then on used
// only through its descriptor: the file goes where the checks were made,
// whatever the names say by then.
#include "join/trash.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>

#include "join/copy.h"
#include "join/posix/no_replace_rename.h"
#include "join/set_aside.h"
#include "text/percent_encoded.h"

namespace zarvik {
namespace {

constexpr int kNameAttempts = 1000;
// What a path in a .trashinfo keeps as it is: the URI's unreserved marks and "/".
constexpr std::string_view kUriPathKept = "-_.!~*'()/";

// An open file or folder, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

struct TrashFolder {
    Descriptor files;
    Descriptor info;
    std::string folder;  // holds files/ and info/: for the path said
    std::string topdir;  // "" for the home trash, whose paths are absolute
};

std::string data_home() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share";
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/')
        return std::string(user->pw_dir) + "/.local/share";
    return "";
}

std::string parent_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The file system that holds `path`, or would hold it once made.
std::optional<dev_t> device_of_nearest(std::string path) {
    for (;;) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) return info.st_dev;
        if ((errno != ENOENT && errno != ENOTDIR) || path == "/") return std::nullopt;
        path = parent_of(path);
    }
}

bool make_folders(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT || path == "/") return false;
    return make_folders(parent_of(path)) && (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
}

// Who besides the owner may take a file out of, or put one into, a folder
// (group, others): none in a sticky folder for files not theirs.
mode_t open_to_others(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 ? 0 : folder.st_mode & (S_IWGRP | S_IWOTH);
}

// A trash folder of this user's own in the folder `at`: made private where
// missing, and taken only when what is opened under the name is a folder
// (not a link someone put there) that is ours and that nobody else may
// change, beyond those who can already change the folder the file is in
// (`tolerated`: on a volume without permissions, such as exFAT, everything
// is open to all, and the trash is no worse than where the file stands).
Descriptor own_private_folder(int at, const char* name, mode_t tolerated) {
    if (mkdirat(at, name, 0700) != 0 && errno != EEXIST) return {};
    Descriptor folder(openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!folder || fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH) & ~tolerated) != 0)
        return {};
    return folder;
}

std::optional<TrashFolder> with_files_and_info(const Descriptor& trash, std::string folder, std::string topdir,
                                               mode_t tolerated) {
    TrashFolder found{own_private_folder(trash.get(), "files", tolerated),
                      own_private_folder(trash.get(), "info", tolerated),
                      std::move(folder), std::move(topdir)};
    if (!found.files || !found.info) return std::nullopt;
    return found;
}

// The folder at the top of the file system that holds `folder`.
std::string top_of_file_system(const std::string& folder) {
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
    if (!real) return "";
    std::string path = real.get();
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "";
    while (path != "/") {
        const std::string up = parent_of(path);
        struct stat above {};
        if (stat(up.c_str(), &above) != 0 || above.st_dev != info.st_dev) break;
        path = up;
    }
    return path;
}

std::optional<TrashFolder> home_trash(mode_t tolerated) {
    const std::string home = data_home();
    if (!make_folders(home)) return std::nullopt;
    // The user's own data folder: reached as the user set it up, links and all.
    const Descriptor data(open(home.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!data) return std::nullopt;
    const Descriptor trash = own_private_folder(data.get(), "Trash", tolerated);
    if (!trash) return std::nullopt;
    return with_files_and_info(trash, home + "/Trash", "", tolerated);
}

// A shared .Trash counts only as the one who may make it made it: root or
// the volume's owner, a sticky folder (in which nobody takes away or renames
// another's folder), not a link (which could lead anywhere).
bool made_by_the_administrator(int shared, const struct stat& top) {
    struct stat info {};
    return fstat(shared, &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0 &&
           (info.st_uid == 0 || info.st_uid == top.st_uid);
}

std::optional<TrashFolder> volume_trash(const std::string& path, dev_t device, mode_t tolerated) {
    const std::string top = top_of_file_system(parent_of(path));
    if (top.empty()) return std::nullopt;
    const Descriptor top_folder(open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat top_info {};
    if (!top_folder || fstat(top_folder.get(), &top_info) != 0 || top_info.st_dev != device) return std::nullopt;
    const std::string uid = std::to_string(getuid());
    const std::string prefix = top == "/" ? "" : top;
    if (const Descriptor shared(openat(top_folder.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        shared && made_by_the_administrator(shared.get(), top_info)) {
        if (const Descriptor trash = own_private_folder(shared.get(), uid.c_str(), tolerated); trash)
            if (auto found = with_files_and_info(trash, prefix + "/.Trash/" + uid, top, tolerated)) return found;
    }
    const std::string own = ".Trash-" + uid;
    const Descriptor trash = own_private_folder(top_folder.get(), own.c_str(), tolerated);
    if (!trash) return std::nullopt;
    return with_files_and_info(trash, prefix + "/" + own, top, tolerated);
}

// The trash for the file at `path`, on `device`, in a folder that
// `tolerated` (group, others) may already change.
std::optional<TrashFolder> trash_for(const std::string& path, dev_t device, mode_t tolerated) {
    const std::string home = data_home();
    const std::optional<dev_t> home_device = home.empty() ? std::nullopt : device_of_nearest(home + "/Trash");
    // The file's own file system: the home trash or none. (A trash of the
    // top folder there would be the same file system's, and hidden from the
    // user who looks in the home trash.)
    if (home_device == device) return home_trash(tolerated);
    return volume_trash(path, device, tolerated);
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + path : path;
}

std::string deletion_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Puts what was written to a file or a folder's entries on the disk. A file
// system that cannot sync a folder has nothing more to do.
bool synced(int fd) {
    return fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
}

// The info file, whole and on the disk with its name, before the file it
// describes comes: after a power cut at any moment, a file in the trash has
// its way back. Returns 0, or an errno value (EEXIST: the name is taken);
// on failure no info file of ours is left.
int write_info(const TrashFolder& trash, const std::string& name, const std::string& text) {
    const Descriptor info(openat(trash.info.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                 0600));
    if (!info) return errno;
    const CopyResult written = write_all(info.get(), text);
    if (written.error == 0 && synced(info.get()) && synced(trash.info.get())) return 0;
    const int error = written.error != 0 ? written.error : errno != 0 ? errno : EIO;
    unlinkat(trash.info.get(), name.c_str(), 0);
    return error == EEXIST ? EIO : error;
}

}  // namespace

std::string move_to_trash(const std::string& path, const std::string& original_path) {
    const std::string whole_path = absolute(path);
    const std::string leaf = whole_path.substr(whole_path.find_last_of('/') + 1);
    const Descriptor from(open(parent_of(whole_path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    struct stat folder {};
    if (!from || fstatat(from.get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || fstat(from.get(), &folder) != 0)
        return "";
    const std::optional<TrashFolder> trash = trash_for(whole_path, info.st_dev, open_to_others(folder));
    if (!trash) return "";
    std::string restore_to = absolute(original_path);
    if (!trash->topdir.empty() && trash->topdir != "/" && restore_to.starts_with(trash->topdir + "/"))
        restore_to = restore_to.substr(trash->topdir.size() + 1);
    const std::string name = restore_to.substr(restore_to.find_last_of('/') + 1);
    const std::string info_text = "[Trash Info]\nPath=" + percent_encoded(restore_to, kUriPathKept) +
                                  "\nDeletionDate=" + deletion_date() + "\n";
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const std::string chosen = set_aside_path(name, "", attempt);  // "mpg-0443 (2).mpg"
        // The info file is made first and exclusively: it claims the name,
        // and a file in the trash never stands without its way back.
        const std::string info_name = chosen + ".trashinfo";
        if (const int error = write_info(*trash, info_name, info_text); error == EEXIST)
            continue;
        else if (error != 0)
            return "";
        const int error = rename_without_replacing_at(from.get(), leaf.c_str(), trash->files.get(), chosen.c_str());
        if (error == 0) {
            // Best effort: the file is in the trash now, whatever the disk says.
            synced(trash->files.get());
            return trash->folder + "/files/" + chosen;
        }
        unlinkat(trash->info.get(), info_name.c_str(), 0);
        if (error != EEXIST) return "";
    }
    return "";
}

}  // namespace zarvik
