// The output put in place, killed at each of its system calls in turn (strace
// delivers SIGKILL as the call is entered, before it runs), on real file
// systems of several kinds: the final name must hold the earlier output or the
// whole new one, never nothing, and the next run must take care of whatever
// temporary the killed one left (one holding a whole join kept as recovered).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <cstdlib>
#include <iostream>
#include <map>

#include "faults/fault_support.h"
#include "faults/scratch_file_system.h"
#include "join/join_engine.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::TempFolder;
using testing::write_file;

struct SystemCall {
    std::string name;
    int nth;  // of the calls of that name, counting from 1
};

// The calls of a run as strace wrote them to `trace`, from the first `from`.
std::vector<SystemCall> calls_from(const std::string& trace, const std::string& from) {
    std::vector<SystemCall> calls;
    std::map<std::string, int> seen;
    bool started = false;
    for (const std::string& line : testing::lines_of(trace)) {
        // "PID name(arguments) = result"; the process's id only with -f.
        std::size_t at = line.find_first_not_of("0123456789");
        if (at == std::string::npos) continue;
        at = line.find_first_not_of(' ', at);
        const std::size_t end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", at);
        if (at == std::string::npos || end == std::string::npos || end == at || line[end] != '(') continue;
        const std::string name = line.substr(at, end - at);
        const int nth = ++seen[name];
        started |= name == from;
        if (started) calls.push_back({name, nth});
    }
    return calls;
}

class PublishingKilled : public ::testing::TestWithParam<FileSystemCase> {};

TEST_P(PublishingKilled, AtEverySystemCallLeavesTheEarlierOrTheWholeNewOutput) {
    const std::string strace = find_tool("strace");
    if (strace.empty()) ZARVIK_SKIP_OR_FAIL_ON_CI("strace is not installed");
    ScratchFileSystem file_system(GetParam().kind);
    if (file_system.lacks_device()) GTEST_SKIP() << file_system.why_not();
    if (!file_system.why_not().empty()) ZARVIK_SKIP_OR_FAIL_ON_CI(file_system.why_not());
    const std::string folder = file_system.folder();
    const std::string program = install_program(folder);
    const std::vector<std::string> there_before = leftovers_in(folder);  // lost+found on ext4
    TempFolder elsewhere;
    std::vector<std::string> inputs;
    for (const std::uint64_t size : {(1u << 20) + 3, 7u, (300u << 10) + 1}) {
        inputs.push_back(elsewhere / ("clip" + std::to_string(inputs.size())));
        write_pattern_file(inputs.back(), size, inputs.size());
    }
    const std::string earlier = elsewhere / "earlier";
    write_pattern_file(earlier, 5000, 99);

    // One whole run, traced, to learn the calls that put its output in place,
    // an earlier output at its name as in every killed run: everything from
    // the flush of its data on, setting the earlier output aside included.
    for (const std::time_t at : {std::time(nullptr), std::time(nullptr) + 60})
        testing::write_file(folder + output_file_name(at), read_file(earlier));
    const std::string trace = elsewhere / "trace";
    std::vector<std::string> arguments = {"-f", "-qq", "-o", trace, program};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    // LeakSanitizer cannot work under ptrace; the sanitized program's leaks
    // are checked by every other test.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const testing::RunOptions traced{
        .environment = {std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"},
        .unset_environment = {"ASAN_OPTIONS"}};
    auto run = run_program(strace, arguments, traced);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    if (run.err.find("ptrace") != std::string::npos) ZARVIK_SKIP_OR_FAIL_ON_CI("strace cannot trace here: " + run.err);
    const std::vector<SystemCall> calls = calls_from(read_file(trace), "fdatasync");
    ASSERT_GT(calls.size(), 3u) << "no fdatasync in the run's trace:\n" << read_file(trace);

    std::string tried;
    int killed = 0;
    for (const SystemCall& call : calls) {
        SCOPED_TRACE("killed entering " + call.name + " #" + std::to_string(call.nth));
        for (const std::string& output : outputs_in(folder)) unlink(output.c_str());
        for (const std::string& left : leftovers_in(folder))
            if (left.find(" (recovered") != std::string::npos) unlink((folder + left).c_str());
        const std::string final_name = folder + output_name_now();
        testing::write_file(final_name, read_file(earlier));

        const std::string inject = "inject=" + call.name + ":signal=SIGKILL:when=" + std::to_string(call.nth);
        std::vector<std::string> kill = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call.name, "-e", inject};
        kill.push_back(program);
        kill.insert(kill.end(), inputs.begin(), inputs.end());
        run = run_program(strace, kill, traced);
        killed += run.signal == SIGKILL;
        tried += call.name + " ";
        // How often the run looks at the folder's names while it publishes
        // depends on what it meets (a rival's output, the trash's folders):
        // a run that made fewer such calls than the traced one ends whole,
        // and what it left is checked all the same.
        const bool call_not_reached = run.exited && run.exit_status == 0 && call.nth > 1;
        if (call.name != "exit_group" && !call_not_reached) {
            EXPECT_EQ(run.signal, SIGKILL) << run.err;
        }

        // The final name holds one or the other; a turn of the minute may have
        // sent the new output to the next name. Where names can be neither
        // swapped nor linked (exFAT), the earlier output steps aside just
        // before the new one takes the name: killed between, the name stands
        // empty and the earlier output is whole under a temporary name.
        const bool still_earlier = holds_concatenation(final_name, {earlier});
        if (GetParam().kind != FileSystemKind::ExfatFuse || testing::exists(final_name)) {
            EXPECT_TRUE(still_earlier || holds_concatenation(final_name, inputs)) << final_name;
        } else {
            bool aside = false;
            for (const std::string& left : leftovers_in(folder)) aside |= holds_concatenation(folder + left, {earlier});
            EXPECT_TRUE(aside) << final_name << " is gone, and the earlier output is nowhere";
        }
        for (const std::string& output : outputs_in(folder))
            EXPECT_TRUE(output == final_name || holds_concatenation(output, inputs)) << output;
        // Where names cannot be swapped (the FUSE ones here), the earlier
        // output gets a second, temporary name before the new one takes the
        // name: killed between, the run leaves that too.
        const bool swaps = GetParam().kind != FileSystemKind::ExfatFuse && GetParam().kind != FileSystemKind::Bindfs;
        EXPECT_LE(leftovers_in(folder).size(), there_before.size() + (swaps ? 1 : 2))
            << "more than the killed run's own temporary";

        // The next run, to its end, takes away what the killed one left, and
        // the earlier output is never lost: under its name or in a trash.
        // A temporary that held a whole join (the new output, or the earlier
        // one it displaced) is kept beside the outputs as recovered.
        age_temporaries(folder);
        run = run_program(program, inputs);
        EXPECT_EQ(run.exit_status, 0) << run.err;
        std::vector<std::string> recovered;
        for (const std::string& left : leftovers_in(folder))
            if (left.find(" (recovered") != std::string::npos) recovered.push_back(folder + left);
        std::vector<std::string> left = leftovers_in(folder);
        std::erase_if(left, [](const std::string& name) { return name.find(" (recovered") != std::string::npos; });
        EXPECT_EQ(left, there_before);
        for (const std::string& file : recovered)
            EXPECT_TRUE(holds_concatenation(file, inputs) || holds_concatenation(file, {earlier})) << file;
        for (const std::string& output : outputs_in(folder)) {
            EXPECT_TRUE(holds_concatenation(output, inputs) || (output == final_name && still_earlier)) << output;
        }
        std::vector<std::string> kept = outputs_in(folder);
        kept.insert(kept.end(), recovered.begin(), recovered.end());
        const std::string volume_trash = folder + own_trash_name() + "/files/";
        if (testing::exists(volume_trash))
            for (const std::string& name : testing::folder_entries(volume_trash)) kept.push_back(volume_trash + name);
        for (const std::string& trashed : files_in_trash()) kept.push_back(trashed);
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(),
                                [&](const std::string& file) { return holds_concatenation(file, {earlier}); }))
            << "the earlier output is gone";
        std::error_code ignored;
        std::filesystem::remove_all(folder + own_trash_name(), ignored);
        empty_trash();
    }
    std::cout << GetParam().name << ": killed at " << killed << " of " << calls.size() << " calls: " << tried << "\n";
    RecordProperty("calls", tried);
    EXPECT_GE(killed, static_cast<int>(calls.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PublishingKilled, ::testing::ValuesIn(kEveryFileSystem),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik::faults
