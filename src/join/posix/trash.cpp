// The freedesktop.org trash: the home trash ($XDG_DATA_HOME/Trash) for a file
// on the same file system, otherwise the trash at the top of the file's own
// file system ($topdir/.Trash/$uid where the administrator made a shared
// .Trash, else $topdir/.Trash-$uid). A file is never copied into a trash:
// only a rename keeps it whole and instant.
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

#include "join/posix/no_replace_rename.h"

namespace zarvik {
namespace {

constexpr int kNameAttempts = 1000;

struct TrashFolder {
    std::string folder;  // holds files/ and info/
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

// A trash folder of this user's own: made private where missing, and taken
// only when it is a real folder (not a link someone put there) that is ours.
bool own_private_folder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid();
}

bool with_files_and_info(const std::string& trash) {
    return own_private_folder(trash + "/files") && own_private_folder(trash + "/info");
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

std::optional<TrashFolder> trash_for(const std::string& path, dev_t device) {
    const std::string home = data_home();
    const std::optional<dev_t> home_device = home.empty() ? std::nullopt : device_of_nearest(home + "/Trash");
    if (home_device == device) {
        // The file's own file system: the home trash or none. (A trash of
        // the top folder there would be the same file system's, and hidden
        // from the user who looks in the home trash.)
        const std::string trash = home + "/Trash";
        if (make_folders(home) && own_private_folder(trash) && with_files_and_info(trash))
            return TrashFolder{trash, ""};
        return std::nullopt;
    }
    const std::string top = top_of_file_system(parent_of(path));
    if (top.empty()) return std::nullopt;
    const std::string uid = std::to_string(getuid());
    const std::string prefix = top == "/" ? "" : top;
    // A shared .Trash counts only as the administrator made it: a sticky
    // folder, not a link (which could lead anywhere).
    struct stat shared {};
    if (lstat((prefix + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const std::string trash = prefix + "/.Trash/" + uid;
        if (own_private_folder(trash) && with_files_and_info(trash)) return TrashFolder{trash, top};
    }
    const std::string trash = prefix + "/.Trash-" + uid;
    if (own_private_folder(trash) && with_files_and_info(trash)) return TrashFolder{trash, top};
    return std::nullopt;
}

// As a URI path: every byte but the unreserved ones and "/" as %XX.
std::string percent_encoded(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::string_view("-_.!~*'()/").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + path : path;
}

// "mpg-0443.mpg", then "mpg-0443 (2).mpg"...
std::string name_in_trash(const std::string& name, int attempt) {
    if (attempt == 1) return name;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(attempt) + ")" + name.substr(dot);
}

bool write_all(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::string deletion_date() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace

std::string move_to_trash(const std::string& path, const std::string& original_path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return "";
    const std::optional<TrashFolder> trash = trash_for(absolute(path), info.st_dev);
    if (!trash) return "";
    std::string restore_to = absolute(original_path);
    if (!trash->topdir.empty() && trash->topdir != "/" && restore_to.starts_with(trash->topdir + "/"))
        restore_to = restore_to.substr(trash->topdir.size() + 1);
    const std::string name = restore_to.substr(restore_to.find_last_of('/') + 1);
    const std::string info_text = "[Trash Info]\nPath=" + percent_encoded(restore_to) +
                                  "\nDeletionDate=" + deletion_date() + "\n";
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const std::string chosen = name_in_trash(name, attempt);
        // The info file is made first and exclusively: it claims the name,
        // and a file in the trash never stands without its way back.
        const std::string info_path = trash->folder + "/info/" + chosen + ".trashinfo";
        const int fd = open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return "";
        }
        const bool written = write_all(fd, info_text);
        close(fd);
        const std::string in_trash = trash->folder + "/files/" + chosen;
        const int error = written ? rename_without_replacing(path.c_str(), in_trash.c_str()) : EIO;
        if (error == 0) return in_trash;
        unlink(info_path.c_str());
        if (error != EEXIST) return "";
    }
    return "";
}

}  // namespace zarvik
