// Runs `cat` and `zarvik` side by side on the same inputs of random bytes and
// prints, per set: min and median wall time of each, the median of the
// per-round ratios zarvik/cat, the peak RSS of each (from wait4), and whether
// the two outputs are byte for byte the same. zarvik's output is on the disk
// when it ends; cat's is not, so each cat run is followed by `sync -d` of its
// output, timed on its own: cat + sync makes the same promise, and is the
// reference the goals are set against. Goals are printed beside the figures;
// they are never enforced, since this machine is shared and noisy.
//
//   zarvik_side_by_side --zarvik PATH [--sets ABCDS] [--rounds N] [--tmp DIR] [--smoke] [--other-fs DIR]
//                       [--settle SECONDS]
//
// Rounds alternate which program goes first. Before every timed run the file
// system is synced and the program's previous output deleted, so that each run
// writes a fresh file and neither pays for the other's write-back. One untimed
// run of each warms the caches first.

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;
constexpr std::uint64_t GiB = 1024 * MiB;
constexpr double kRssGoalMiB = 16.0;
// Outputs from this size on get a pause before each run (see Bench::run_one).
constexpr std::uint64_t kSettleFrom = 256 * MiB;

volatile std::sig_atomic_t g_interrupted = 0;
void on_interrupt(int) { g_interrupted = 1; }

struct InputSetShape {
    char name;
    std::size_t count;
    std::uint64_t size;
    double goal;        // zarvik/cat; 0 when only reported
    int rounds_factor;  // short runs are the noisiest and cost little: give them more rounds
    bool other_file_system = false;  // inputs on --other-fs, output where it always goes
};

const std::vector<InputSetShape>& full_sets() {
    static const std::vector<InputSetShape> sets = {
        {'A', 3, 700 * MiB, 1.05, 1},  {'B', 1, 3 * GiB, 1.05, 1},   {'C', 2000, 64 * KiB, 1.10, 3},
        {'D', 20000, 1 * KiB, 0.95, 3}, {'S', 3, 1 * KiB, 0.0, 3},     {'X', 3, 256 * MiB, 0.0, 1, true},
    };
    return sets;
}

// Same shapes, tiny: proves the harness and the comparison, measures nothing.
const std::vector<InputSetShape>& smoke_sets() {
    static const std::vector<InputSetShape> sets = {
        {'A', 3, 700 * KiB, 1.05, 1}, {'B', 1, 3 * MiB, 1.05, 1}, {'C', 20, 64 * KiB, 1.10, 1},
        {'D', 200, 1 * KiB, 1.10, 1}, {'S', 3, 1 * KiB, 0.0, 1},     {'X', 3, 256 * KiB, 0.0, 1, true},
    };
    return sets;
}

struct Options {
    std::string zarvik;
    std::string sets = "ABCDS";
    int rounds = 7;
    double settle_seconds = 3;
    std::string tmp;
    std::string other_fs = "/dev/shm";
    bool smoke = false;
};

[[noreturn]] void usage(const char* message) {
    std::fprintf(stderr,
                 "%s\nusage: zarvik_side_by_side --zarvik PATH [--sets ABCDS] [--rounds N] [--tmp DIR] [--smoke]\n"
                 "                           [--other-fs DIR] [--settle SECONDS]\n"
                 "  A 3 x 700 MiB, B 1 x 3 GiB, C 2000 x 64 KiB, D 20000 x 1 KiB, S 3 x 1 KiB (start-up);\n"
                 "  X 3 x 256 MiB read from another file system (--other-fs, default /dev/shm), not run unless asked\n"
                 "  --rounds N (default 7): N rounds for A, B and X, 3N for C, D and S\n"
                 "  --settle S (default 3): pause after syncing, before each run with an output of 256 MiB or more\n",
                 message);
    std::exit(2);
}

Options parse_options(int argc, char** argv) {
    Options options;
    const char* tmp = std::getenv("TMPDIR");
    options.tmp = tmp && *tmp ? tmp : "/tmp";
    bool sets_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value for " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--zarvik") options.zarvik = value();
        else if (arg == "--sets") options.sets = value(), sets_given = true;
        else if (arg == "--rounds") options.rounds = std::atoi(value().c_str());
        else if (arg == "--tmp") options.tmp = value();
        else if (arg == "--other-fs") options.other_fs = value();
        else if (arg == "--settle") options.settle_seconds = std::atof(value().c_str());
        else if (arg == "--smoke") options.smoke = true;
        else usage(("unknown option " + arg).c_str());
    }
    if (options.zarvik.empty()) usage("--zarvik is required");
    if (options.rounds < 1) usage("--rounds must be at least 1");
    if (options.smoke) {
        options.rounds = 1;
        // The smoke run checks the copy across file systems too (sendfile),
        // unless the sets were chosen.
        if (!sets_given) options.sets += 'X';
    }
    options.sets.erase(std::remove(options.sets.begin(), options.sets.end(), ','), options.sets.end());
    for (char& c : options.sets) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::string("ABCDSX").find(c) == std::string::npos) usage("sets are among A B C D S X");
    }
    return options;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "zarvik_side_by_side: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

// xoshiro256**: random enough that no file system or cache can shortcut the
// copy, and fast enough that making 3 GiB is bound by the disk.
class Random {
public:
    explicit Random(std::uint64_t seed) {
        for (auto& word : state_) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    std::uint64_t next() {
        const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }
    void fill(char* bytes, std::size_t size) {
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            const std::uint64_t word = next();
            std::memcpy(bytes + i, &word, 8);
        }
        for (std::uint64_t word = next(); i < size; ++i, word >>= 8) bytes[i] = static_cast<char>(word);
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t state_[4];
};

std::string size_text(std::uint64_t bytes) {
    char text[32];
    if (bytes >= GiB && bytes % GiB == 0) std::snprintf(text, sizeof text, "%llu GiB", (unsigned long long)(bytes / GiB));
    else if (bytes >= MiB && bytes % MiB == 0) std::snprintf(text, sizeof text, "%llu MiB", (unsigned long long)(bytes / MiB));
    else std::snprintf(text, sizeof text, "%llu KiB", (unsigned long long)(bytes / KiB));
    return text;
}

double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(folder);
    syncfs(fd);
    close(fd);
}

struct Run {
    double seconds = 0;
    double cpu_seconds = 0;  // user + system
    double peak_rss_mib = 0;
    bool ok = false;
};

// The full path of `program` as execvp would find it, looked up before the
// clock starts.
std::string find_program(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    errno = ENOENT;
    fail(program);
}

// One program run, timed from fork to reaped. `stdout_path` empty: /dev/null.
//
// fork rather than posix_spawn: a vfork-style spawn runs the child on this
// process's memory until exec, and the kernel then counts this process's peak
// into the child's ru_maxrss. After fork, the child resets its own peak
// (/proc/self/clear_refs, 5) so that ru_maxrss is the program's alone, plus the
// few pages the fork copied.
Run run_program(const std::vector<std::string>& arguments, const std::string& working_directory,
                const std::string& stdout_path) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* output = stdout_path.empty() ? "/dev/null" : stdout_path.c_str();

    Run run;
    const double start = now_seconds();
    const pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        const int refs = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
        if (refs >= 0) {
            [[maybe_unused]] const ssize_t ignored = write(refs, "5", 1);
            close(refs);
        }
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(working_directory.c_str()) != 0)
            _exit(126);
        close(in);
        close(out);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR) fail("wait4");
    run.seconds = now_seconds() - start;
    auto seconds_of = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    run.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    run.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok) std::fprintf(stderr, "zarvik_side_by_side: %s failed (status %d)\n", arguments[0].c_str(), status);
    return run;
}

bool is_zarvik_output(const std::string& name) {
    return name.size() == 12 && name.rfind("mpg-", 0) == 0 && name.ends_with(".mpg");
}

class Workspace {
public:
    explicit Workspace(const Options& options) {
        std::string pattern = options.tmp + "/zarvik-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp in " + options.tmp);
        root_ = pattern + "/";
        // zarvik writes beside itself: a copy of it here keeps the outputs of
        // both programs on the same file system as their inputs.
        zarvik_ = root_ + "zarvik";
        std::error_code error;
        fs::copy_file(options.zarvik, zarvik_, error);
        if (error) {
            std::fprintf(stderr, "zarvik_side_by_side: cannot copy %s: %s\n", options.zarvik.c_str(),
                         error.message().c_str());
            std::exit(2);
        }
        chmod(zarvik_.c_str(), 0755);
        cat_output_ = root_ + "cat-output.mpg";
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    const std::string& root() const { return root_; }
    const std::string& zarvik() const { return zarvik_; }
    const std::string& cat_output() const { return cat_output_; }

    std::string zarvik_output() const {
        std::string found;
        for (const auto& entry : fs::directory_iterator(root_))
            if (is_zarvik_output(entry.path().filename().string())) found = entry.path().string();
        return found;
    }
    void remove_cat_output() const { unlink(cat_output_.c_str()); }
    void remove_zarvik_output() const {
        for (const auto& entry : fs::directory_iterator(root_))
            if (is_zarvik_output(entry.path().filename().string())) unlink(entry.path().c_str());
    }
    void remove_outputs() const {
        remove_cat_output();
        remove_zarvik_output();
    }

private:
    std::string root_;
    std::string zarvik_;
    std::string cat_output_;
};

struct InputSet {
    std::string folder;              // the working directory of both programs
    std::string own_root;            // a folder made for it alone, removed with it
    std::vector<std::string> names;  // relative, in the order zarvik must join them
    std::uint64_t total = 0;
};

// Zero-padded names, so the joining order (ICU, case-insensitive) is plainly
// the numeric one and cat can be handed the same order.
InputSet make_inputs(const std::string& base, const InputSetShape& set) {
    InputSet inputs;
    inputs.folder = base + "in-" + set.name + "/";
    if (mkdir(inputs.folder.c_str(), 0755) != 0) fail(inputs.folder);
    const int width = std::max<int>(4, static_cast<int>(std::to_string(set.count).size()));
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(set.size, 4 * MiB)));
    for (std::size_t i = 0; i < set.count; ++i) {
        std::string name = std::to_string(i + 1);
        name.insert(0, static_cast<std::size_t>(std::max(0, width - static_cast<int>(name.size()))), '0');
        name += ".mpg";
        inputs.names.push_back(name);
        const std::string path = inputs.folder + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) fail(path);
        Random random((static_cast<std::uint64_t>(set.name) << 32) ^ i);
        for (std::uint64_t left = set.size; left > 0;) {
            const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            random.fill(buffer.data(), chunk);
            for (std::size_t done = 0; done < chunk;) {
                const ssize_t put = write(fd, buffer.data() + done, chunk - done);
                if (put < 0) {
                    if (errno == EINTR) continue;
                    fail(path);
                }
                done += static_cast<std::size_t>(put);
            }
            left -= chunk;
        }
        close(fd);
        inputs.total += set.size;
    }
    return inputs;
}

bool same_bytes(const std::string& a, const std::string& b, std::uint64_t expected_size) {
    struct stat sa {}, sb {};
    if (a.empty() || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    if (static_cast<std::uint64_t>(sa.st_size) != expected_size || sa.st_size != sb.st_size) return false;
    const int fa = open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> ba(4 * MiB), bb(4 * MiB);
    while (same) {
        const ssize_t na = read(fa, ba.data(), ba.size());
        ssize_t nb = 0;
        while (nb < na) {
            const ssize_t n = read(fb, bb.data() + nb, static_cast<std::size_t>(na - nb));
            if (n <= 0) break;
            nb += n;
        }
        if (na < 0 || nb != na || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(na)) != 0) same = false;
        if (na <= 0) break;
    }
    if (fa >= 0) close(fa);
    if (fb >= 0) close(fb);
    return same;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct SetResult {
    InputSetShape set;
    int rounds = 0;
    std::vector<double> cat_seconds, zarvik_seconds, ratios;
    std::vector<double> durable_cat_seconds, durable_ratios;  // cat + sync -d of its output
    std::vector<double> cpu_ratios;  // of user + system time: less swayed by other users of the machine
    std::vector<double> durable_cpu_ratios;  // the same against cat + sync -d
    std::vector<double> cat_cpu_seconds, sync_cpu_seconds, zarvik_cpu_seconds;
    double cat_rss = 0, zarvik_rss = 0;  // the peak over all runs, MiB
    bool same = true;
    bool ran = true;
    std::string skipped;  // why it did not run
};

class Bench {
public:
    Bench(const Options& options, const Workspace& work) : options_(options), work_(work) {}

    SetResult measure(const InputSetShape& set) {
        SetResult result;
        result.set = set;
        result.rounds = options_.smoke ? 1 : options_.rounds * set.rounds_factor;
        result.skipped = cannot_run(set);
        if (!result.skipped.empty()) {
            result.ran = false;
            return result;
        }
        std::fprintf(stderr, "set %c: making %zu x %s...\n", set.name, set.count, size_text(set.size).c_str());
        std::string base = work_.root(), own_root;
        if (set.other_file_system) {
            own_root = options_.other_fs + "/zarvik-bench-XXXXXX";
            if (mkdtemp(own_root.data()) == nullptr) fail("mkdtemp in " + options_.other_fs);
            base = own_root + "/";
        }
        InputSet inputs = make_inputs(base, set);
        inputs.own_root = own_root;
        cat_arguments_ = {find_program("cat")};
        cat_arguments_.insert(cat_arguments_.end(), inputs.names.begin(), inputs.names.end());
        sync_arguments_ = {find_program("sync"), "-d", work_.cat_output()};
        // zarvik gets them shuffled: putting them in order is part of its job.
        zarvik_arguments_ = {work_.zarvik()};
        std::vector<std::string> shuffled = inputs.names;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(static_cast<unsigned>(set.name)));
        zarvik_arguments_.insert(zarvik_arguments_.end(), shuffled.begin(), shuffled.end());
        sync_folder(work_.root());

        // Warm-up, untimed: the inputs, both programs and ICU's data in the cache.
        std::fprintf(stderr, "set %c: warming up...\n", set.name);
        run_one(false, inputs, result);
        run_one(true, inputs, result);
        result.same = result.same && same_bytes(work_.zarvik_output(), work_.cat_output(), inputs.total);

        for (int round = 0; round < result.rounds && !g_interrupted; ++round) {
            std::fprintf(stderr, "set %c: round %d/%d\r", set.name, round + 1, result.rounds);
            const bool zarvik_first = round % 2 == 1;
            Run cat_run, zarvik_run;
            double sync_time = 0, sync_cpu = 0;
            for (int turn = 0; turn < 2; ++turn) {
                const bool zarvik_turn = (turn == 0) == zarvik_first;
                (zarvik_turn ? zarvik_run : cat_run) = run_one(zarvik_turn, inputs, result);
                // Right after cat, before anything else writes: what it takes
                // to have cat's output on the disk.
                if (!zarvik_turn) {
                    const Run sync_run = run_program(sync_arguments_, inputs.folder, "");
                    sync_time = sync_run.seconds;
                    sync_cpu = sync_run.cpu_seconds;
                }
            }
            const double cat_time = cat_run.seconds, zarvik_time = zarvik_run.seconds;
            result.durable_cat_seconds.push_back(cat_time + sync_time);
            result.durable_ratios.push_back(zarvik_time / (cat_time + sync_time));
            if (cat_run.cpu_seconds > 0) result.cpu_ratios.push_back(zarvik_run.cpu_seconds / cat_run.cpu_seconds);
            if (cat_run.cpu_seconds + sync_cpu > 0)
                result.durable_cpu_ratios.push_back(zarvik_run.cpu_seconds / (cat_run.cpu_seconds + sync_cpu));
            result.cat_cpu_seconds.push_back(cat_run.cpu_seconds);
            result.sync_cpu_seconds.push_back(sync_cpu);
            result.zarvik_cpu_seconds.push_back(zarvik_run.cpu_seconds);
            result.cat_seconds.push_back(cat_time);
            result.zarvik_seconds.push_back(zarvik_time);
            result.ratios.push_back(zarvik_time / cat_time);
            result.same = result.same && same_bytes(work_.zarvik_output(), work_.cat_output(), inputs.total);
        }
        std::fprintf(stderr, "\n");
        work_.remove_outputs();
        std::error_code ignored;
        fs::remove_all(inputs.own_root.empty() ? inputs.folder : inputs.own_root, ignored);
        return result;
    }

private:
    Run run_one(bool zarvik, const InputSet& inputs, SetResult& result) {
        // Written back first, so that neither run pays for the other's
        // write-back. Then, for big outputs, a pause: on a virtual machine
        // the host goes on working after a sync of gigabytes, and a copy
        // started at once runs slow (whichever program went second in a
        // round was slow). Then only this program's own output goes (the
        // other's is compared against it at the end of the round), right
        // before the run: with free page reporting, memory left free for a
        // moment goes back to the host, and filling it again waits on the
        // host. The figures: docs/performance.md, "Noise, honestly".
        sync_folder(work_.root());
        if (inputs.total >= kSettleFrom && options_.settle_seconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(options_.settle_seconds));
        if (zarvik) work_.remove_zarvik_output();
        else work_.remove_cat_output();
        const Run run = zarvik ? run_program(zarvik_arguments_, inputs.folder, "")
                               : run_program(cat_arguments_, inputs.folder, work_.cat_output());
        if (std::getenv("ZARVIK_BENCH_TRACE"))
            std::fprintf(stderr, "  %s %.1f ms (cpu %.1f ms)\n", zarvik ? "zarvik" : "cat   ", run.seconds * 1e3,
                         run.cpu_seconds * 1e3);
        double& peak = zarvik ? result.zarvik_rss : result.cat_rss;
        peak = std::max(peak, run.peak_rss_mib);
        if (!run.ok) result.same = false;
        return run;
    }

    // Why the set cannot run here, or "".
    std::string cannot_run(const InputSetShape& set) const {
        const std::uint64_t bytes = set.count * std::max<std::uint64_t>(set.size, 4 * KiB);
        auto free_in = [](const std::string& folder) -> std::uint64_t {
            struct statvfs info {};
            if (statvfs(folder.c_str(), &info) != 0) return 0;
            return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
        };
        std::string why;
        auto too_little = [&](const std::string& folder, std::uint64_t needed) {
            const std::uint64_t free_bytes = free_in(folder);
            if (free_bytes >= needed) return false;
            why = "needs " + size_text(needed) + " free in " + folder + ", has " + size_text(free_bytes);
            return true;
        };
        // Inputs, two outputs, and 2 GiB to spare for everyone else.
        if (!set.other_file_system) return too_little(work_.root(), 3 * bytes + 2 * GiB) ? why : "";
        struct stat here {}, there {};
        if (stat(options_.other_fs.c_str(), &there) != 0) return options_.other_fs + ": " + std::strerror(errno);
        if (stat(work_.root().c_str(), &here) == 0 && here.st_dev == there.st_dev)
            return options_.other_fs + " is on the same file system as " + options_.tmp;
        if (too_little(work_.root(), 2 * bytes + 2 * GiB) || too_little(options_.other_fs, bytes + GiB)) return why;
        return "";
    }

    const Options& options_;
    const Workspace& work_;
    std::vector<std::string> cat_arguments_;
    std::vector<std::string> sync_arguments_;
    std::vector<std::string> zarvik_arguments_;
};

std::string first_line_of_command(const char* command) {
    std::string line;
    if (FILE* pipe = popen(command, "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, pipe)) line = buffer;
        pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

std::string cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

std::string file_system_of(const std::string& path) {
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0) return "unknown";
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53: return "ext2/3/4";
        case 0x01021994: return "tmpfs";
        case 0x58465342: return "xfs";
        case 0x9123683E: return "btrfs";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "magic 0x%lx", static_cast<unsigned long>(info.f_type));
            return text;
        }
    }
}

std::string milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0.1 ? "%.2f ms" : "%.0f ms", seconds * 1000);
    return text;
}

void print_table(const std::vector<SetResult>& results, const Options& options, const Workspace& work) {
    utsname system{};
    uname(&system);
    std::printf("\nzarvik against cat%s: %u cores, %s, Linux %s, %s (%s)\n", options.smoke ? " (smoke: tiny sets)" : "",
                std::thread::hardware_concurrency(), cpu_model().c_str(), system.release,
                file_system_of(work.root()).c_str(), options.tmp.c_str());
    std::printf("%s; times are wall clock from spawn to exit, RSS is ru_maxrss\n\n",
                first_line_of_command("cat --version 2>/dev/null").c_str());
    std::printf("%-3s %-16s %6s %10s %10s %10s %10s %10s %7s %-12s %7s %7s %7s %8s %8s %-12s %s\n", "set", "inputs",
                "rounds", "cat min", "cat med", "c+s med", "zarv min", "zarv med", "z/(c+s)", "goal", "z/c", "z/c min",
                "z/c cpu", "cat RSS", "zarv RSS", "RSS goal", "same");
    bool all_same = true;
    for (const SetResult& r : results) {
        char inputs[32];
        std::snprintf(inputs, sizeof inputs, "%zu x %s", r.set.count, size_text(r.set.size).c_str());
        if (!r.ran) {
            std::printf("%-3c %-16s skipped: %s\n", r.set.name, inputs, r.skipped.c_str());
            continue;
        }
        if (r.ratios.empty()) continue;
        const double ratio = median(r.durable_ratios);
        char goal[32] = "(reported)";
        if (options.smoke)
            std::snprintf(goal, sizeof goal, "(smoke)");
        else if (r.set.goal > 0)
            std::snprintf(goal, sizeof goal, "<=%.2f %s", r.set.goal, ratio <= r.set.goal ? "met" : "MISSED");
        char rss_goal[32];
        std::snprintf(rss_goal, sizeof rss_goal, "<=%.0f %s", kRssGoalMiB,
                      options.smoke ? "(smoke)" : r.zarvik_rss <= kRssGoalMiB ? "met" : "MISSED");
        const double cat_min = *std::min_element(r.cat_seconds.begin(), r.cat_seconds.end());
        const double zarvik_min = *std::min_element(r.zarvik_seconds.begin(), r.zarvik_seconds.end());
        std::printf(
            "%-3c %-16s %6d %10s %10s %10s %10s %10s %7.3f %-12s %7.3f %7.3f %7.3f %4.1f MiB %4.1f MiB %-12s %s\n",
            r.set.name, inputs, r.rounds, milliseconds(cat_min).c_str(), milliseconds(median(r.cat_seconds)).c_str(),
            milliseconds(median(r.durable_cat_seconds)).c_str(), milliseconds(zarvik_min).c_str(),
            milliseconds(median(r.zarvik_seconds)).c_str(), ratio, goal, median(r.ratios), zarvik_min / cat_min,
            r.cpu_ratios.empty() ? 0.0 : median(r.cpu_ratios), r.cat_rss, r.zarvik_rss, rss_goal,
            r.same ? "yes" : "NO");
        all_same = all_same && r.same;
    }
    // CPU time is charged to whoever starts the write to the disk: zarvik
    // starts its own (write-behind and flush), cat leaves it to sync -d and
    // to the kernel's flusher threads, which nobody here is charged for.
    std::printf("\nCPU, user + system, medians:\n%-3s %10s %10s %10s %10s %11s\n", "set", "cat", "sync -d", "c+s",
                "zarvik", "z/(c+s) cpu");
    for (const SetResult& r : results) {
        if (!r.ran || r.durable_cpu_ratios.empty()) continue;
        std::vector<double> durable;
        for (std::size_t i = 0; i < r.cat_cpu_seconds.size(); ++i)
            durable.push_back(r.cat_cpu_seconds[i] + r.sync_cpu_seconds[i]);
        std::printf("%-3c %10s %10s %10s %10s %11.3f\n", r.set.name, milliseconds(median(r.cat_cpu_seconds)).c_str(),
                    milliseconds(median(r.sync_cpu_seconds)).c_str(), milliseconds(median(durable)).c_str(),
                    milliseconds(median(r.zarvik_cpu_seconds)).c_str(), median(r.durable_cpu_ratios));
    }
    for (const SetResult& r : results)
        if (r.set.name == 'S' && r.ran && !r.ratios.empty())
            std::printf("\nStart-up: zarvik takes %.2f ms longer than cat to join three tiny files (medians).\n",
                        (median(r.zarvik_seconds) - median(r.cat_seconds)) * 1000);
    std::printf("\nc+s: cat followed by sync -d of its output, which then is on the disk as zarvik's is when it ends.\n"
                "z/(c+s): median of the per-round ratios zarvik/(cat + sync), the same promise; the goal is set on it.\n"
                "z/c: median of the per-round ratios zarvik/cat of wall time, the cost of durability against plain\n"
                "cat; z/c min: ratio of the minimums; z/c cpu: median of the per-round ratios of user + system time.\n"
                "z/(c+s) cpu: median of the per-round ratios of zarvik's user + system time to cat's and sync's.\n"
                "RSS: the peak over all runs, MiB.\n"
                "Sets: A large files, B one file past 4 GiB offsets, C many medium, D very many small, S start-up\n"
                "(three tiny files), X large files read from another file system (%s; only when asked for).\n"
                "Goals are printed, never enforced. ZARVIK_BENCH_TRACE=1 shows every run.\n",
                options.other_fs.c_str());
    if (!all_same) std::printf("\nzarvik's output differs from cat's, or a run failed: see the lines above.\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    // Big buffers straight from mmap and straight back: a fork copies this
    // process's resident pages into the child, and they would count in the
    // child's peak RSS.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);

    const Workspace work(options);
    Bench bench(options, work);
    std::vector<SetResult> results;
    const auto& sets = options.smoke ? smoke_sets() : full_sets();
    for (char name : options.sets) {
        if (g_interrupted) break;
        const auto set = std::find_if(sets.begin(), sets.end(), [&](const InputSetShape& s) { return s.name == name; });
        results.push_back(bench.measure(*set));
    }
    if (g_interrupted) {
        std::fprintf(stderr, "zarvik_side_by_side: interrupted\n");
        return 130;
    }
    print_table(results, options, work);
    for (const SetResult& r : results)
        if (r.ran && !r.same) return 1;
    return 0;
}
