/*
 * Helpers for the tests: file and folder utilities, the names outputs can take, and running the
 * program as a child process. A static OwnTrash points XDG_DATA_HOME at a private folder before
 * any test starts, so trash moves in this process and in every child land there. run_program
 * builds argv and the environment, forks, and in the child redirects the standard streams, applies
 * limits and the user, then execs. Meanwhile the parent drains both pipes with poll, optionally
 * kills the child after a delay, and then reaps it.
 */
#include "support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "join/join_engine.h"

// The test process's environment, copied and filtered by run_program.
extern char** environ;

namespace zarvik::testing {
namespace fs = std::filesystem;

namespace {

// Every run of the program a test makes, and every join a test makes in its
// own process, may move a file to the trash: to a trash of the test
// process's own, never the user's. Set before any test runs, so that the
// programs started inherit it.
struct OwnTrash {
    // The folder member is built before this body runs, so the path already exists when it is
    // exported. The 1 overwrites any value the tests were started with.
    OwnTrash() { setenv("XDG_DATA_HOME", folder.path().c_str(), 1); }
    TempFolder folder;
};
// A namespace-scope object, so it is constructed during static initialization, before main and any
// test.
const OwnTrash own_trash;

}  // namespace

// Uses TempFolder::operator/, which appends "Trash" to the folder path with its trailing
// separator.
std::string trash_folder() { return own_trash.folder / "Trash"; }

// The file is truncated first. A failure is recorded as a non-fatal test failure, and the test
// keeps running.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The same seed always gives the same bytes. Each byte is the low 8 bits of one generator output.
std::string random_bytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ZARVIK_BINARY comes from the build. `folder` must end in a separator, because names are appended
// by concatenation. Mode 0755 lets a child run as another user execute the copy.
std::string install_program(const std::string& folder) {
    const std::string built = ZARVIK_BINARY;
    const std::string target = folder + "zarvik";
    fs::copy_file(built, target, fs::copy_options::overwrite_existing);
    chmod(target.c_str(), 0755);
    const std::string module = fs::path(built).parent_path() / "libzarvik-window.so";
    if (fs::exists(module)) fs::copy_file(module, folder + "libzarvik-window.so", fs::copy_options::overwrite_existing);
    return target;
}

std::vector<std::string> possible_output_names(std::time_t before) {
    std::vector<std::string> names;
    // `before` is rounded down to its minute, then one name is made per minute up to now. For
    // example, before=125 and now=190 give names for t=120 and t=180.
    for (std::time_t t = before - before % 60; t <= std::time(nullptr); t += 60) names.push_back(output_file_name(t));
    return names;
}

// The full path is made by concatenation, so `folder` needs its trailing separator.
std::vector<std::string> outputs_in(const std::string& folder) {
    std::vector<std::string> outputs;
    for (const std::string& name : folder_entries(folder))
        if (is_output_name(name)) outputs.push_back(folder + name);
    return outputs;
}

std::string the_output_in(const std::string& folder) {
    const std::vector<std::string> outputs = outputs_in(folder);
    if (outputs.size() != 1) {
        ADD_FAILURE() << outputs.size() << " outputs in " << folder;
        return "";
    }
    return outputs.front();
}

namespace {

// Both pipes are polled together, so a child writing a lot to one stream never blocks while the
// other is being read. A descriptor is closed at end of file (n == 0) or on a read error other
// than EINTR. The loop ends once both are closed.
void read_both(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps these pipe ends out of the exec'd program. The dup2 copies made in the
    // child do not carry the flag.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

    // argv[0] is the program path itself.
    std::vector<std::string> argument_text{program};
    argument_text.insert(argument_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers point into argument_text, which stays alive through fork and execve.
    for (std::string& a : argument_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment_text;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string variable(*e);
        // The name is the text before the first '='.
        const std::string name = variable.substr(0, variable.find('='));
        const auto& unset = options.unset_environment;
        // A run without a terminal would show its outcome on the desktop the
        // tests were started from: never, unless a test gives its own bus.
        if (name == "DBUS_SESSION_BUS_ADDRESS") continue;
        // Names listed in unset_environment are dropped. The additions are appended afterwards, so
        // a name that is both kept and added appears twice.
        if (std::find(unset.begin(), unset.end(), name) == unset.end()) environment_text.push_back(variable);
    }
    environment_text.insert(environment_text.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (std::string& e : environment_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Held by a file of its own, it needs no writer beside the reader.
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // A memfd holds the whole input and is rewound to offset 0, so the child reads it from the
    // start. Large input cannot stall the way a pipe with no reader would.
    if (!options.standard_input.empty()) {
        close(input);
        input = memfd_create("standard input", MFD_CLOEXEC);
        if (input < 0) throw std::runtime_error("memfd_create");
        for (std::size_t done = 0; done < options.standard_input.size();) {
            const ssize_t put = write(input, options.standard_input.data() + done, options.standard_input.size() - done);
            if (put <= 0) throw std::runtime_error("write to memfd");
            done += static_cast<std::size_t>(put);
        }
        lseek(input, 0, SEEK_SET);
    }

    const pid_t child = fork();
    if (child == 0) {
        // These descriptors are created without close-on-exec, so they survive execve while the
        // originals do not.
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        dup2(input, 0);
        // 126 marks a failure in setting up the child and 127 a failed exec.
        if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
        if (options.file_size_limit) {
            rlimit limit{*options.file_size_limit, *options.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (options.address_space_limit) {
            rlimit limit{*options.address_space_limit, *options.address_space_limit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        if (options.as_user) {
            const passwd* user = getpwuid(*options.as_user);
            const gid_t group = user ? user->pw_gid : 65534;
            // Supplementary groups and the group are dropped before setuid, since an unprivileged
            // process can no longer change them afterwards. 65534 is the group used when the uid
            // has no passwd entry.
            if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(*options.as_user) != 0) _exit(126);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes its write ends so that reads see end of file once the child has closed its
    // own.
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(input);

    std::thread killer;
    if (options.kill_after_microseconds) {
        killer = std::thread([child, delay = *options.kill_after_microseconds] {
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            kill(child, SIGKILL);  // harmless if it has ended: it stays a zombie until reaped below
        });
    }
    RunResult result;
    read_both(out_pipe[0], err_pipe[0], result.out, result.err);
    // The killer thread is joined before waitpid, so its kill always targets a pid that has not
    // yet been reaped.
    if (killer.joinable()) killer.join();
    int status = 0;
    // waitpid is retried while interrupted by a signal.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(status);
    // A killed child reports exited=false, exit_status -1 and the signal number.
    result.exit_status = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::optional<uid_t> unprivileged_user_if_root() {
    if (geteuid() != 0) return std::nullopt;
    const passwd* nobody = getpwnam("nobody");
    // 65534 is used when there is no "nobody" entry.
    return nobody ? nobody->pw_uid : 65534;
}

// Splits on '\n'. A trailing newline adds no empty line, and a last line without one is still
// kept.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace zarvik::testing
