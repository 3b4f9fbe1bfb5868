// The output of one join on Linux moves through four states:
//
//   unnamed ──────────▶ temporary name ───────────────────────▶ final name
//   (O_TMPFILE; where    .zarvik-XXXXXX.mpg           free: renamed   (done)
//   there is none, the   (linked when complete,      ╲               ▲
//   file is made under   fdatasync'd first)           ╲ swap          │ what it took
//   .zarvik-XXXXXX.part)       │                       ▼              │ is set aside
//                              │                    names swapped ────┘
//                              │                    (ours at the final name, what
//                              │                    stood there at our temporary
//                              │                    name; a folder or a later join's
//                              │                    output is swapped back)
//                              ▼
//                           set aside: this output to the trash, or beside the
//                           name under one that says why (a later join's
//                           output, or a folder, holds the name)
//
// Every step looks at what the names hold (device and inode) rather than
// trusting what the last step did: rival runs swap the same names, and a
// user may move the output away at any moment. A name is taken away only
// when it is proven to hold this very file or only a link; any other
// finished output is set aside, never deleted. A killed run leaves at most
// its temporary name, which the next run takes care of.
#include "join/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

#include "join/join_engine.h"
#include "join/posix/no_replace_rename.h"
#include "join/posix/running_processes.h"
#include "join/temporary_name.h"
#include "join/trash.h"

namespace zarvik {
namespace {

// 0666 less the umask, as for any file a user creates.
constexpr mode_t kNewFileMode = 0666;
// Data is sent to the disk behind the copy in stretches of at least this much
// (four kernel copy steps of 64 MiB): early enough that the disk works while
// the copy goes on and the flush before publishing has at most this much left
// to start. 256 MiB rather than one step: in three sessions of builds side by
// side it spent about a tenth less CPU than a stretch a step, at the same wall
// time, and 128 MiB, 1 GiB and none at all were slower
// (docs/performance.md, "The write-behind's CPU").
constexpr std::uint64_t kWriteBehindStretch = std::uint64_t{256} << 20;
constexpr int kNameAttempts = 100;

bool can_link_unnamed_files() {
    // Linking an O_TMPFILE file into place without privileges goes through
    // its /proc/self/fd entry.
    return access("/proc/self/fd", X_OK) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Puts the folder's entries (the new name) on the disk. Where a file system
// cannot sync a folder there is nothing more to do; a folder that may be
// written but not read (a drop box) cannot be opened to sync it.
int sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? 0 : errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    if (error == EINVAL || error == EROFS || error == ENOTSUP) error = 0;
    return error;
}

}  // namespace

OutputFile::OutputFile(const std::string& folder) : folder_(folder) {
    if (can_link_unnamed_files()) {
        fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
        if (fd_ >= 0) {
            // Held for the file's whole life: once it has a temporary name,
            // other runs clearing temporaries away see that it is alive.
            flock(fd_, LOCK_EX);
            return;
        }
        // Only "this file system has no unnamed files" sends us to a named
        // temporary; any other error (no such folder, no write access) is the
        // answer.
        if (errno != EOPNOTSUPP && errno != EISDIR) {
            error_ = errno;
            return;
        }
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = folder + new_temporary_name();
        fd_ = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, kNewFileMode);
        if (fd_ >= 0) {
            // Another run clearing away abandoned temporaries may have taken
            // ours for one before we held its lock: then it has no name left.
            struct stat info {};
            if (flock(fd_, LOCK_EX) == 0 && fstat(fd_, &info) == 0 && info.st_nlink == 0) {
                close(fd_);
                fd_ = -1;
                continue;
            }
            temporary_path_ = std::move(path);
            return;
        }
        if (errno != EEXIST) break;
    }
    error_ = errno;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::written(std::uint64_t copied) {
    const std::uint64_t at = end_ + copied;
    if (at < written_back_to_ + kWriteBehindStretch) return;
    // This stretch starts on its way to the disk, and the copy goes on without
    // waiting for it: waiting for older stretches as well (to bound what is
    // in flight) slowed large joins every way it was tried (docs/performance.md,
    // "Write-behind, tried three ways"), and the kernel throttles a writer that gets too far
    // ahead of the disk anyway. Failures show again, and count, at the flush
    // before publishing.
    sync_file_range(fd_, static_cast<off_t>(written_back_to_), static_cast<off_t>(at - written_back_to_),
                    SYNC_FILE_RANGE_WRITE);
    written_back_to_ = at;
}

int OutputFile::cut_back() {
    written_back_to_ = std::min(written_back_to_, end_);
    if (ftruncate(fd_, static_cast<off_t>(end_)) != 0) return errno;
    if (lseek(fd_, static_cast<off_t>(end_), SEEK_SET) < 0) return errno;
    return 0;
}

namespace {

// When the file behind `path` (or `fd`, with an empty path) was made, in
// nanoseconds; nullopt where the file system keeps no such time.
std::optional<std::int64_t> birth_time(int fd, const char* path) {
    struct statx info {};
    const int flags = *path == '\0' ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
    if (statx(fd, path, flags, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0) return std::nullopt;
    return static_cast<std::int64_t>(info.stx_btime.tv_sec) * 1'000'000'000 + info.stx_btime.tv_nsec;
}

// Whether the file at `path` was begun after the one open as `fd`, or the
// one at `than`: its join started later, and so it keeps the name. Where
// birth times are not kept, neither counts as later.
bool begun_after(const std::optional<std::int64_t>& theirs, const std::optional<std::int64_t>& other) {
    return theirs && other && *theirs > *other;
}
bool begun_after(const std::string& path, int fd) {
    return begun_after(birth_time(AT_FDCWD, path.c_str()), birth_time(fd, ""));
}
bool begun_after(const std::string& path, const std::string& than) {
    return begun_after(birth_time(AT_FDCWD, path.c_str()), birth_time(AT_FDCWD, than.c_str()));
}

bool exchange_unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// What stands under a name at one moment, looked at without following a link.
struct Standing {
    int error = 0;  // 0, or why it could not be looked at (ENOENT: nothing there)
    struct stat info {};

    explicit Standing(const std::string& path) {
        if (lstat(path.c_str(), &info) != 0) error = errno;
    }
    bool empty() const { return error == ENOENT; }
    bool is(const struct stat& file) const { return error == 0 && same_file(info, file); }
    bool folder() const { return error == 0 && S_ISDIR(info.st_mode); }
    bool regular() const { return error == 0 && S_ISREG(info.st_mode); }
};

// Takes away the name `path` only while it holds no file's data: a symbolic
// link (only a name, whose target stays untouched), a FIFO, a socket. A
// file or a folder there stays.
void remove_if_only_a_name(const std::string& path) {
    if (const Standing there(path); there.error == 0 && !S_ISREG(there.info.st_mode) && !S_ISDIR(there.info.st_mode))
        unlink(path.c_str());
}

// A finished output that lost the name, or never got it: into the trash,
// else beside the name under one that says it is the earlier. One that a
// folder keeps from its name stays beside it, named for why. Where nothing
// can take it, it stays where it is, under a temporary name, and the next
// run's clearing takes care of it.
SetAsideOutput set_aside(const std::string& path, const std::string& final_path, SetAsideReason reason) {
    const bool to_trash = reason != SetAsideReason::FolderAtName;
    if (std::string trashed = to_trash ? move_to_trash(path, final_path) : ""; !trashed.empty())
        return SetAsideOutput{reason, SetAsidePlace::Trash, std::move(trashed)};
    const std::string label = to_trash ? "earlier" : "folder in the way";
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        std::string beside = set_aside_path(final_path, label, attempt);
        const int error = rename_without_replacing(path.c_str(), beside.c_str());
        if (error == 0) return SetAsideOutput{reason, SetAsidePlace::Folder, std::move(beside)};
        if (error != EEXIST) break;
    }
    return SetAsideOutput{reason, SetAsidePlace::Folder, path};
}

}  // namespace

// Called only while the temporary name was just seen to hold this output:
// no other run ever puts a file under it.
Publication OutputFile::set_self_aside(const std::string& final_path, SetAsideReason reason) {
    Publication result;
    result.set_aside = set_aside(temporary_path_, final_path, reason);
    // Moved, or left under its temporary name for the next run: either way
    // no longer a name this run may take away.
    temporary_path_.clear();
    return result;
}

int OutputFile::give_temporary_name() {
    // A link cannot replace a name, and rename() needs one to start from:
    // the finished file gets a temporary name first, one that says it holds
    // a whole join. Killed right after, the run leaves it behind, and the
    // next run keeps it as a recovered join. Made under a temporary name
    // already (no unnamed files here), it is renamed to such a name.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string path = folder_ + new_temporary_name(TemporaryHolds::WholeJoin);
        const int error = temporary_path_.empty()
                              ? (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno)
                              : rename_without_replacing(temporary_path_.c_str(), path.c_str());
        if (error == 0) {
            temporary_path_ = std::move(path);
            return 0;
        }
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

Publication OutputFile::publish(const std::string& final_path) {
    Publication result;
    if (fd_ < 0) {
        result.error = error_ != 0 ? error_ : EBADF;
        return result;
    }
    // The data is on the disk before any name points at it: a power cut can
    // then find the new name only with the whole new output behind it.
    if (fdatasync(fd_) != 0) result.error = errno;
    if (result.error == 0) result.error = give_temporary_name();
    if (result.error == 0) result = put_in_place(final_path);
    // Only with the new names on the disk is the output there to stay.
    if (result.error == 0) result.error = sync_folder(folder_);
    // The name is said to hold this output only if it does now: another run
    // or program may have moved it on since it was put there.
    const bool claims_the_name = !result.set_aside || result.set_aside->reason == SetAsideReason::EarlierOutput;
    if (result.error == 0 && claims_the_name && !Standing(final_path).is(identity()))
        result.set_aside = SetAsideOutput{SetAsideReason::TakenAway, SetAsidePlace::Unknown, ""};
    return result;
}

struct stat OutputFile::identity() const {
    struct stat info {};
    fstat(fd_, &info);
    return info;
}

// Each turn looks at both names afresh and takes one step: rival runs swap
// names too, so what a name holds is known only by looking (device and
// inode), never from what this run did to it a moment ago.
Publication OutputFile::put_in_place(const std::string& final_path) {
    Publication result;
    const struct stat ours = identity();
    const char* name = final_path.c_str();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const Standing at_name(final_path);
        const Standing at_temporary(temporary_path_);
        for (const Standing* looked : {&at_name, &at_temporary})
            if (looked->error != 0 && !looked->empty()) {
                result.error = looked->error;
                return result;
            }
        if (at_temporary.empty()) {
            // Someone took the temporary name away (it is locked against
            // other runs): only the final look says where this output is.
            temporary_path_.clear();
            return result;
        }
        const char* temporary = temporary_path_.c_str();
        if (at_temporary.is(ours)) {
            if (at_name.empty()) {
                const int error = rename_without_replacing(temporary, name);
                if (error == 0) temporary_path_.clear();
                if (error == 0 || error == EEXIST || error == ENOENT) continue;  // done, or looked at again
                result.error = error;
                return result;
            }
            if (at_name.is(ours)) {  // a second name of this very file: the temporary one goes
                unlink(temporary);
                temporary_path_.clear();
                return result;
            }
            if (at_name.folder()) return set_self_aside(final_path, SetAsideReason::FolderAtName);
            if (at_name.regular() && begun_after(final_path, fd_))
                return set_self_aside(final_path, SetAsideReason::StartedEarlier);
            // The two names swap their files in one step: at no moment does
            // the name stand empty, and what stood there, whoever put it
            // there last, is now under our temporary name and nowhere lost.
            if (renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_EXCHANGE) == 0 || errno == ENOENT) continue;
            if (exchange_unsupported(errno)) return put_in_place_without_exchange(final_path, at_name.info);
            result.error = errno;
            return result;
        }
        // The temporary name holds another file: what our swap took from the
        // final name, or, when rivals swapped too, another run's output.
        if (at_name.is(ours)) {
            if (at_temporary.folder() || (at_temporary.regular() && begun_after(temporary_path_, fd_))) {
                // A folder, or a later join's output: it gets its name back,
                // and this output comes back here, to be set aside.
                if (renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_EXCHANGE) == 0 || errno == ENOENT) continue;
                result.error = errno;
                return result;
            }
            if (!at_temporary.regular()) {
                remove_if_only_a_name(temporary_path_);
                temporary_path_.clear();
                return result;
            }
            result.set_aside = set_aside(temporary_path_, final_path, SetAsideReason::EarlierOutput);
            temporary_path_.clear();
            return result;
        }
        // This output is under neither name: another run took it from the
        // final name, and sets it aside. What our temporary name holds is
        // someone's: it gets the name where the name is free or holds an
        // output begun before it, else goes where an earlier output goes.
        // Never away.
        if ((at_temporary.regular() || at_temporary.folder()) && at_name.empty()) {
            if (const int error = rename_without_replacing(temporary, name); error == 0) {
                temporary_path_.clear();
                return result;
            }
            continue;
        }
        if (at_temporary.regular() && at_name.regular() && begun_after(temporary_path_, final_path)) {
            if (renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_EXCHANGE) == 0 || errno == ENOENT) continue;
            result.error = errno;
            return result;
        }
        if (at_temporary.regular()) set_aside(temporary_path_, final_path, SetAsideReason::EarlierOutput);
        else remove_if_only_a_name(temporary_path_);
        temporary_path_.clear();
        return result;
    }
    result.error = EEXIST;
    return result;
}

// Where names cannot be swapped (NFS, many FUSE file systems): the earlier
// output gets a second name before ours takes the name. Another run that
// publishes in the moment between the two would lose its output to ours (and
// that run, finding the name not its output's, says so); without links as
// well (exFAT), what stands there steps aside first, and for that moment the
// name stands empty (a run killed there leaves the earlier output under a
// temporary name, which the next run takes care of).
Publication OutputFile::put_in_place_without_exchange(const std::string& final_path, const struct stat& standing) {
    Publication result;
    const bool regular = S_ISREG(standing.st_mode);
    if (regular && begun_after(final_path, fd_)) return set_self_aside(final_path, SetAsideReason::StartedEarlier);
    const std::string aside = folder_ + new_temporary_name(TemporaryHolds::WholeJoin);
    if (regular && link(final_path.c_str(), aside.c_str()) == 0) {
        if (rename(temporary_path_.c_str(), final_path.c_str()) != 0) {
            result.error = errno;
            // The second name goes only while the first still holds the same
            // file; otherwise it is the only one, and stays for the next run.
            if (const Standing second(aside); Standing(final_path).is(second.info)) unlink(aside.c_str());
            return result;
        }
        temporary_path_.clear();
        result.set_aside = set_aside(aside, final_path, SetAsideReason::EarlierOutput);
        return result;
    }
    if (const int error = rename_without_replacing(final_path.c_str(), aside.c_str()); error != 0) {
        result.error = error;
        return result;
    }
    // Looked at where it now stands, a name only this run uses.
    const Standing stepped_aside(aside);
    const bool only_a_name = stepped_aside.error == 0 && !S_ISREG(stepped_aside.info.st_mode);
    if (only_a_name) remove_if_only_a_name(aside);
    if (rename_without_replacing(temporary_path_.c_str(), final_path.c_str()) != 0) {
        // Another run took the name in that moment: it keeps it, and both
        // what stood there and ours are set aside; ours is the one said.
        if (!only_a_name) set_aside(aside, final_path, SetAsideReason::EarlierOutput);
        return set_self_aside(final_path, SetAsideReason::StartedEarlier);
    }
    temporary_path_.clear();
    if (!only_a_name) result.set_aside = set_aside(aside, final_path, SetAsideReason::EarlierOutput);
    return result;
}

// A dead run's temporary, under a name the user knows. One that holds a
// whole finished join (a run killed between naming its output and putting it
// in place, or before the earlier output it displaced was set aside) is the
// user's work: it stands beside the outputs as "mpg-HHMM (recovered).mpg",
// HHMM when it was last written. One that holds part of a join goes to the
// trash, to be restored as "mpg-HHMM (unfinished).mpg", a name no run clears
// again. Never away; where nothing takes it, it stays.
void OutputFile::keep_for_the_user(const std::string& path, const std::string& name, const struct stat& info) {
    const std::string final_path = folder_ + output_file_name(info.st_mtime);
    if (holds_whole_join(name)) {
        for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
            const int error = rename_without_replacing(path.c_str(), set_aside_path(final_path, "recovered", attempt).c_str());
            if (error == 0) return;
            if (error != EEXIST) break;
        }
        move_to_trash(path, set_aside_path(final_path, "recovered", 1));
        return;
    }
    move_to_trash(path, set_aside_path(final_path, "unfinished", 1));
}

// A leftover written to this recently may belong to a live run whose hold on
// it cannot be seen (another user's process, a FUSE server of another user):
// where some processes cannot be looked at, it is left for a later run. A
// run that sees only its own PID namespace leaves every one: the runs outside
// it, out of its sight, may want any, however old.
constexpr std::time_t kRecentlyWritten = 60 * 60;

void OutputFile::clear_abandoned_temporaries(const SortedFileList& inputs) {
    DIR* listing = opendir(folder_.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> found;
    while (const dirent* entry = readdir(listing))
        if (is_temporary_name(entry->d_name)) found.push_back(entry->d_name);
    closedir(listing);
    if (found.empty()) return;  // the usual case: nothing more is looked at

    std::vector<struct stat> named;  // what this run's inputs name
    for (std::size_t i = 0; i < inputs.count(); ++i)
        if (struct stat info {}; stat(inputs.entry(i).c_str(), &info) == 0) named.push_back(info);
    // Everything is asked of the file opened, not of the name, which may
    // stand for another file by the time it is moved; the name is checked
    // against it again just before. Each is held open, and locked, from here
    // to its move.
    struct Candidate {
        int fd;
        struct stat info;
    };
    std::vector<Candidate> candidates;
    std::vector<Leftover> leftovers;
    // Further names of a file already a candidate: two dead runs that each
    // swapped the same earlier output under a temporary name of their own.
    // The file is kept once; its other names go with it.
    std::vector<std::pair<std::string, struct stat>> second_names;
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : found) {
        const std::string path = folder_ + name;
        // Only a regular file is opened: opening a FIFO would let a writer
        // waiting on it go on.
        if (struct stat entry {}; lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) continue;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Named to salvage it: an input is never taken. Every run holds a
        // lock on its own temporary for as long as it lives, and a run that
        // reads one holds a shared lock.
        struct stat info {};
        if (fstat(fd, &info) == 0 && std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& candidate) {
                return same_file(candidate.info, info);
            })) {
            // Our own lock on the first name would refuse this one.
            second_names.emplace_back(name, info);
            close(fd);
        } else if (S_ISREG(info.st_mode) &&
            std::none_of(named.begin(), named.end(), [&](const struct stat& input) { return same_file(input, info); }) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0) {
            candidates.push_back({fd, info});
            leftovers.push_back(Leftover{name, info.st_dev, info.st_ino});
        } else {
            close(fd);
        }
    }
    if (candidates.empty()) return;
    // A lock taken through another way to the same folder (FUSE) is not seen
    // here, but the process that holds the file open is, where it is this
    // user's; and a run about to read one names it, by its name or through
    // a link or another folder.
    const ProcessScan others = look_at_running_processes(std::move(leftovers));
    std::vector<struct stat> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Leftover& leftover = others.leftovers[i];
        const struct stat& info = candidates[i].info;
        const std::string path = folder_ + leftover.name;
        const bool may_be_live =
            others.others_out_of_sight || (others.some_unseen && now - info.st_mtime < kRecentlyWritten);
        struct stat now_there {};
        if (!leftover.open && !leftover.named && !may_be_live && lstat(path.c_str(), &now_there) == 0 &&
            same_file(now_there, info)) {
            keep_for_the_user(path, leftover.name, info);
            kept.push_back(info);
        }
        close(candidates[i].fd);
    }
    // Taken away only while it still names the file that was kept under
    // another name: nothing is lost with it.
    for (const auto& [name, info] : second_names) {
        const std::string path = folder_ + name;
        struct stat now_there {};
        if (std::any_of(kept.begin(), kept.end(), [&](const struct stat& file) { return same_file(file, info); }) &&
            lstat(path.c_str(), &now_there) == 0 && same_file(now_there, info))
            unlink(path.c_str());
    }
}

void OutputFile::discard() {
    // The temporary name goes only while it is proven to hold this very
    // file, and while the lock still keeps other runs' clearing from it.
    // Anything else there is someone's, and stays.
    if (fd_ >= 0 && !temporary_path_.empty() && Standing(temporary_path_).is(identity()))
        unlink(temporary_path_.c_str());
    temporary_path_.clear();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

}  // namespace zarvik
