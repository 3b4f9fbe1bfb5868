// The run stopped right after it swapped its output into the final name, while
// rival runs and the user act on the same names, as they can at any moment:
// nothing finished is lost, and the run says the name holds its output only
// when it does. Each case plays the others' part by hand at that moment.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>

#include "faults/fault_support.h"
#include "join/join_engine.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using namespace std::chrono_literals;
using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::RunResult;
using testing::TempFolder;
using testing::write_file;

constexpr const char* kEarlier = "earlier output";
constexpr const char* kOurs = "this run's output";
constexpr const char* kLater = "a later join's output";
constexpr const char* kMiddle = "another join's output";

// The names as they stand at the pause: the final one, the run's temporary
// one, and a folder of the test's own (the other runs' and the user's places).
struct Scene {
    std::string final_path;
    std::string temporary;
    std::string elsewhere;
};

void exchange(const std::string& a, const std::string& b) {
    ASSERT_EQ(renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0) << a << " " << b;
}

// A finished output of another join, begun now: after the run's own.
std::string another_output(const Scene& scene, const char* name, const char* bytes) {
    const std::string path = scene.elsewhere + name;
    write_file(path, bytes);
    return path;
}

struct Interleaving {
    const char* name;
    void (*act)(const Scene& scene);
    const char* at_the_name;  // what the final name holds in the end (a folder: "")
    // Where every finished output is in the end: "name", "trash", "beside",
    // or a file of `elsewhere`.
    std::map<std::string, std::string> places;
    // The run's line, with NAME for the output's name; its exit status.
    const char* said;
    int exit_status;
};

const Interleaving kInterleavings[] = {
    // A rival that began later swapped its output in between the run's
    // looks, and the user moved the run's output away: the later output,
    // now under our temporary name, must get the name back, not be deleted.
    {"TheUserMovesTheOutputAwayAndALaterOutputIsUnderOurTemporaryName",
     [](const Scene& scene) {
         ASSERT_EQ(rename(scene.final_path.c_str(), (scene.elsewhere + "moved").c_str()), 0);
         exchange(another_output(scene, "later", kLater), scene.temporary);
     },
     kLater,
     {{kLater, "name"}, {kOurs, "moved"}, {kEarlier, "later"}},
     "zarvik: NAME no longer holds this join's output; another join or program moved it\n",
     1},
    // A later join swapped its output in at once: the name is not ours to
    // print; the earlier output our swap took goes to the trash.
    {"ALaterJoinTakesTheNameRightAfter",
     [](const Scene& scene) { exchange(another_output(scene, "later", kLater), scene.final_path); },
     kLater,
     {{kLater, "name"}, {kOurs, "later"}, {kEarlier, "trash"}},
     "zarvik: NAME no longer holds this join's output; another join or program moved it\n",
     1},
    // Two rivals swapped both names: what our temporary name holds is not
    // ours to put in the trash as ours; the later output gets the name. (The
    // middle one was begun before the run: two outputs begun within one tick
    // of the clock could not be told apart.)
    {"RivalsSwapBothNames",
     [](const Scene& scene) {
         exchange(scene.elsewhere + "middle", scene.final_path);
         exchange(another_output(scene, "later", kLater), scene.temporary);
     },
     kLater,
     {{kLater, "name"}, {kOurs, "middle"}, {kMiddle, "trash"}, {kEarlier, "later"}},
     "zarvik: NAME no longer holds this join's output; another join or program moved it\n",
     1},
    // A folder came at the name: it keeps it, and this join stands beside it.
    {"AFolderComesAtTheName",
     [](const Scene& scene) {
         ASSERT_EQ(mkdir((scene.elsewhere + "folder").c_str(), 0755), 0);
         write_file(scene.elsewhere + "folder/inside", "keep");
         exchange(scene.elsewhere + "folder", scene.temporary);
     },
     "",
     {{kOurs, "beside"}, {kEarlier, "folder"}},
     "zarvik: a folder has the name NAME; this join's output is kept as BESIDE\n",
     1},
};

std::ostream& operator<<(std::ostream& out, const Interleaving& interleaving) { return out << interleaving.name; }

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    if (const std::size_t at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

class PublishingInterleaved : public ::testing::TestWithParam<Interleaving> {};

TEST_P(PublishingInterleaved, NothingFinishedIsLostAndOnlyWhatWasCheckedIsSaid) {
    TempFolder program_folder, inputs, signals, elsewhere;
    const std::string program = install_program(program_folder.path());
    write_file(inputs / "a", kOurs);
    testing::RunOptions held;
    inject_faults(held, {"ZARVIK_FAULT_PAUSE_AT=swapped", "ZARVIK_FAULT_PAUSE_DIR=" + signals.path()});
    // An earlier output at this minute's name and the next one's, to be swapped out.
    const std::time_t now = std::time(nullptr);
    for (const std::time_t at : {now, now + 60}) write_file(program_folder / output_file_name(at), kEarlier);
    write_file(elsewhere / "middle", kMiddle);
    empty_trash();

    RunResult run;
    std::thread running([&] { run = run_program(program, {inputs / "a"}, held); });
    const bool paused = appears_within(signals / "paused", 60s);
    Scene scene{"", "", elsewhere.path()};
    for (const std::string& output : outputs_in(program_folder.path()))
        if (read_file(output) == kOurs) scene.final_path = output;
    const std::vector<std::string> temporaries = leftovers_in(program_folder.path());
    if (paused && !scene.final_path.empty() && temporaries.size() == 1) {
        scene.temporary = program_folder / temporaries.front();
        GetParam().act(scene);
    }
    write_file(signals / "go", "");
    running.join();
    ASSERT_TRUE(paused) << "the run never swapped names";
    ASSERT_NE(scene.final_path, "") << "the swap did not put the output at its name";
    ASSERT_EQ(temporaries.size(), 1u) << "the run has no one temporary name";

    const std::string name = scene.final_path.substr(scene.final_path.rfind('/') + 1);
    const std::string beside = name.substr(0, 8) + " (folder in the way).mpg";
    EXPECT_EQ(run.err, replaced(replaced(GetParam().said, "NAME", name), "BESIDE", beside));
    EXPECT_EQ(run.exit_status, GetParam().exit_status);
    EXPECT_EQ(run.out, "") << "the name is printed, yet it does not hold the run's output";
    if (*GetParam().at_the_name != '\0') {
        EXPECT_EQ(read_file(scene.final_path), GetParam().at_the_name);
    }
    for (const auto& [bytes, place] : GetParam().places) {
        SCOPED_TRACE(bytes);
        if (place == "name") {
            EXPECT_EQ(read_file(scene.final_path), bytes);
        } else if (place == "trash") {
            const auto trashed = files_in_trash();
            EXPECT_TRUE(std::any_of(trashed.begin(), trashed.end(),
                                    [&](const std::string& file) { return read_file(file) == bytes; }))
                << "not in the trash";
        } else if (place == "beside") {
            EXPECT_EQ(read_file(program_folder / beside), bytes);
        } else {
            EXPECT_EQ(read_file(elsewhere / place), bytes);
        }
    }
    std::vector<std::string> left = leftovers_in(program_folder.path());
    std::erase(left, beside);
    EXPECT_EQ(left, std::vector<std::string>{});
    empty_trash();
}

INSTANTIATE_TEST_SUITE_P(Cases, PublishingInterleaved, ::testing::ValuesIn(kInterleavings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvik::faults
