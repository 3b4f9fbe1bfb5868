/*
 * Helpers for the fault tests, built on the common test support. write_pattern_file and
 * holds_concatenation stream files in 1 MiB chunks, so a file of hundreds of MiB is never held in
 * memory. The folder and trash helpers look at what a run left behind. Watchdog starts a thread
 * that waits on `done_` under `mutex_` for `limit`; if the destructor has not set `stop_` by then,
 * it sends SIGKILL to each direct child of this process, found through /proc. inject_faults only
 * adds entries to a RunOptions, so it must be called before the run that uses those options.
 */
#include "faults/fault_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <memory>
#include <string_view>
#include <thread>

#include "join/join_engine.h"
#include "support/test_support.h"

namespace zarvik::faults {

bool long_run() {
    const char* value = std::getenv("ZARVIK_LONG_FAULTS");
    // Only the exact value "1" counts; "true" or "yes" give false.
    return value != nullptr && std::string(value) == "1";
}

void write_pattern_file(const std::string& path, std::uint64_t size, std::uint64_t seed) {
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<std::uint64_t> words(kChunk / 8);
    // The state differs with the seed and carries on from chunk to chunk, so the file is one
    // unbroken sequence rather than a repeated 1 MiB block.
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::uint64_t done = 0; done < size;) {
        for (std::uint64_t& word : words) {  // splitmix64
            std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
        // The last chunk is cut short: for a size of (24 << 20) + 1, there are 24 full writes and
        // then a 1-byte write from the start of `words`.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - done));
        const ssize_t put = write(fd, words.data(), n);
        // A short write is treated as failure with no retry; FAIL() returns from this function
        // once the descriptor is closed.
        if (put != static_cast<ssize_t>(n)) {
            close(fd);
            FAIL() << "write " << path << ": " << std::strerror(errno);
        }
        done += n;
    }
    close(fd);
}

std::uint64_t file_size(const std::string& path) {
    struct stat info {};
    // A missing or unreadable path reads as size 0, the same as an empty file.
    if (stat(path.c_str(), &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

namespace {

struct Closer {
    // A failed open stores -1, which is freed but not closed.
    void operator()(const int* fd) const {
        if (*fd >= 0) close(*fd);
        delete fd;
    }
};
using Fd = std::unique_ptr<int, Closer>;

Fd open_read(const std::string& path) { return Fd(new int(open(path.c_str(), O_RDONLY | O_CLOEXEC))); }

// Reads up to `size` bytes, fewer only at the end of the file.
ssize_t read_full(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, buffer + done, size - done);
        // An interrupted read is retried, so a signal does not shorten the count.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

::testing::AssertionResult holds_concatenation(const std::string& file, const std::vector<std::string>& parts) {
    const Fd whole = open_read(file);
    if (*whole < 0) return ::testing::AssertionFailure() << "cannot open " << file << ": " << std::strerror(errno);
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<char> expected(kChunk), got(kChunk);
    std::uint64_t offset = 0;
    for (const std::string& part_path : parts) {
        const Fd part = open_read(part_path);
        if (*part < 0) return ::testing::AssertionFailure() << "cannot open " << part_path;
        for (;;) {
            // Each part is read in chunks of up to 1 MiB, and exactly as many bytes are then read
            // from `whole`. For parts of 5 and 3 bytes and an 8-byte file, the checks cover bytes
            // 0..5 and 5..8, and the final extra read returns 0.
            const ssize_t n = read_full(*part, expected.data(), kChunk);
            if (n < 0) return ::testing::AssertionFailure() << "cannot read " << part_path;
            if (n == 0) break;
            const ssize_t m = read_full(*whole, got.data(), static_cast<std::size_t>(n));
            if (m != n)
                return ::testing::AssertionFailure()
                       << file << " ends at byte " << offset + static_cast<std::uint64_t>(std::max<ssize_t>(m, 0))
                       << ", inside " << part_path;
            if (std::memcmp(expected.data(), got.data(), static_cast<std::size_t>(n)) != 0)
                return ::testing::AssertionFailure()
                       << file << " differs from " << part_path << " in bytes " << offset << "..." << offset + n;
            offset += static_cast<std::uint64_t>(n);
        }
    }
    char extra;
    // All parts matched, so any further byte means the file is longer than their sum.
    if (read_full(*whole, &extra, 1) != 0)
        return ::testing::AssertionFailure() << file << " goes on past byte " << offset;
    return ::testing::AssertionSuccess();
}

std::vector<std::string> leftovers_in(const std::string& folder) {
    std::vector<std::string> left;
    for (const std::string& name : testing::folder_entries(folder))
        if (!testing::is_output_name(name) && name != "zarvik" && name != "libzarvik-window.so" &&
            name != own_trash_name())
            left.push_back(name);
    return left;
}

void age_temporaries(const std::string& folder) {
    // Both the access and modification times are set; AT_SYMLINK_NOFOLLOW changes a link itself
    // rather than its target.
    const std::time_t long_ago = std::time(nullptr) - 2 * 3600;
    const timespec times[2] = {{long_ago, 0}, {long_ago, 0}};
    for (const std::string& name : testing::folder_entries(folder))
        if (name.starts_with(".zarvik-"))
            utimensat(AT_FDCWD, (std::filesystem::path(folder) / name).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool appears_within(const std::string& path, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls every 5 ms. The check after the loop counts a file that appears just as the deadline
    // passes.
    while (!testing::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return testing::exists(path);
}

std::string own_trash_name() { return ".Trash-" + std::to_string(getuid()); }

std::vector<std::string> files_in_trash() {
    std::vector<std::string> files;
    const std::string folder = testing::trash_folder() + "/files/";
    if (!testing::exists(folder)) return files;
    for (const std::string& name : testing::folder_entries(folder)) files.push_back(folder + name);
    return files;
}

void empty_trash() {
    std::error_code ignored;
    std::filesystem::remove_all(testing::trash_folder(), ignored);
}

std::string trash_info_of(const std::string& trashed) {
    // With no '/' in the path, rfind gives npos and npos + 1 wraps to 0, so the whole string is
    // used as the name.
    const std::string name = trashed.substr(trashed.rfind('/') + 1);
    return testing::read_file(testing::trash_folder() + "/info/" + name + ".trashinfo");
}

bool is_trash_info_for(const std::string& info, const std::string& path) {
    const std::string head = "[Trash Info]\nPath=" + path + "\nDeletionDate=";
    constexpr std::string_view date_shape = "0000-00-00T00:00:00\n";  // 0: any digit
    // The size check rejects anything after the date line, as well as a shorter or longer date.
    if (!info.starts_with(head) || info.size() != head.size() + date_shape.size()) return false;
    for (std::size_t i = 0; i < date_shape.size(); ++i) {
        const char c = info[head.size() + i];
        // A '0' in the shape accepts any digit; '-', 'T', ':' and the newline must match exactly.
        if (date_shape[i] == '0' ? c < '0' || c > '9' : c != date_shape[i]) return false;
    }
    return true;
}

std::string output_name_now() { return output_file_name(std::time(nullptr)); }

long file_system_type(const std::string& path) {
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0) return -1;
    return static_cast<long>(info.f_type);
}

bool on_different_file_systems(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    // True only when both the device and the statfs type differ. Two separate mounts of the same
    // type count as the same, and a failed stat gives false.
    return sa.st_dev != sb.st_dev && file_system_type(a) != file_system_type(b);
}

std::string unreachable_by_others(const std::string& path) {
    std::string folder = path;
    while (folder.size() > 1) {
        // Steps up one folder each pass, skipping a trailing slash. For example, "/a/b/c" becomes
        // "/a/b/", then "/a/", then "/", where the loop stops. The path itself is never checked,
        // only the folders above it.
        folder = folder.substr(0, folder.find_last_of('/', folder.size() - 2) + 1);
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0) return folder + ": " + std::strerror(errno);
        if ((info.st_mode & S_IXOTH) == 0) return folder + " cannot be searched by other users";
    }
    return "";
}

namespace {

void kill_children() {
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return;
    while (const dirent* entry = readdir(proc)) {
        // Non-numeric entries such as "self" give 0 from atoi and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream status("/proc/" + std::string(entry->d_name) + "/status");
        for (std::string line; std::getline(status, line);) {
            // Only the first PPid line is read, and the loop breaks whether or not it matches.
            // Grandchildren whose parent is a child are not killed.
            if (line.rfind("PPid:", 0) != 0) continue;
            if (std::atoi(line.c_str() + 5) == self) kill(pid, SIGKILL);
            break;
        }
    }
    closedir(proc);
}

}  // namespace

Watchdog::Watchdog(std::chrono::seconds limit) {
    thread_ = std::thread([this, limit] {
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wakeups; wait_for returns false only when `limit`
        // passes with `stop_` still false.
        if (!done_.wait_for(lock, limit, [this] { return stop_; })) {
            fired_ = true;
            kill_children();
        }
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        // `stop_` is set under the mutex so the thread cannot miss it between testing the
        // predicate and starting to wait.
        stop_ = true;
    }
    done_.notify_all();
    // The destructor blocks until the thread ends; if the watchdog fired, kill_children has
    // already finished by then.
    thread_.join();
}

void inject_faults(testing::RunOptions& options, const std::vector<std::string>& settings) {
    options.environment.push_back(std::string("LD_PRELOAD=") + ZARVIK_FAULT_INJECTION);
    // A sanitized program wants its runtime loaded first; here it is second.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Appends to the caller's ASAN_OPTIONS; when that is unset, the value starts with ':'.
    options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0");
    options.unset_environment.push_back("ASAN_OPTIONS");
    options.unset_environment.push_back("LD_PRELOAD");
    // The settings go after the preload entries.
    options.environment.insert(options.environment.end(), settings.begin(), settings.end());
}

std::string failure_line(const std::string& path, const std::string& reason) {
    // An empty name is shown as the shell would write it, not as nothing.
    return "zarvik: " + (path.empty() ? std::string("''") : path) + ": " + reason + "\n";
}

}  // namespace zarvik::faults
