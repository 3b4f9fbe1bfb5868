// A join in the same minute as an earlier one: the new output takes the name,
// and the earlier output is never destroyed. It goes to the user's trash, or,
// where no trash can take it, stays beside under a name that says what it is;
// either way the run says where it is.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>

#include "faults/fault_support.h"
#include "join/join_engine.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::TempFolder;
using testing::write_file;

struct Case {
    const char* what;
    bool trash_usable;
    // "(earlier)" files from before stand there already, and one named as
    // the second was named before ("(earlier 2)"): both stay as they are.
    bool earlier_name_taken;
};

TEST(EarlierOutput, GoesToTheTrashOrIsKeptBesideAndIsSaid) {
    for (const Case& c : {Case{"into the home trash", true, false},
                          Case{"no trash can take it: kept beside", false, false},
                          Case{"kept beside, an earlier one kept so already", false, true}}) {
        SCOPED_TRACE(c.what);
        TempFolder place;
        // A blank and a letter beyond ASCII, which the trash's record of
        // where the file came from must encode.
        const std::string program_folder = place / "my clips \xC3\xA9/";
        ASSERT_EQ(mkdir(program_folder.c_str(), 0755), 0);
        const std::string program = install_program(program_folder);
        write_file(place / "a.clip", "new output");
        empty_trash();
        // This minute's name and the next one's, so that the run meets one
        // whichever minute it starts in.
        const std::time_t now = std::time(nullptr);
        for (const std::time_t moment : {now, now + 60}) {
            const std::string name = output_file_name(moment);
            write_file(program_folder + name, "earlier output " + name);
            if (c.earlier_name_taken) {
                write_file(program_folder + name.substr(0, 8) + " (earlier).mpg", "older still " + name);
                write_file(program_folder + name.substr(0, 8) + " (earlier 2).mpg", "older than that " + name);
            }
        }
        testing::RunOptions options;
        if (!c.trash_usable) {
            // Where the trash would be made stands a file.
            write_file(place / "not-a-folder", "");
            options.unset_environment.push_back("XDG_DATA_HOME");
            options.environment.push_back("XDG_DATA_HOME=" + (place / "not-a-folder"));
        }

        const auto run = run_program(program, {place / "a.clip"}, options);

        std::string name;
        for (const std::string& output : outputs_in(program_folder))
            if (read_file(output) == "new output") name = output.substr(output.rfind('/') + 1);
        ASSERT_NE(name, "") << "the new output is not under its name";
        EXPECT_EQ(run.exit_status, 0) << run.err;
        const std::string earlier = "earlier output " + name;
        const std::string stem = name.substr(0, 8);
        if (c.trash_usable) {
            EXPECT_EQ(run.err, "zarvik: the earlier " + name + " is in the Trash\n");
            const auto trashed = files_in_trash();
            ASSERT_EQ(trashed.size(), 1u);
            EXPECT_EQ(trashed.front().substr(trashed.front().rfind('/') + 1), name);
            EXPECT_EQ(read_file(trashed.front()), earlier);
            const std::string info = trash_info_of(trashed.front());
            EXPECT_TRUE(is_trash_info_for(info, place.path() + "my%20clips%20%C3%A9/" + name))
                << info;
        } else {
            // A copy's number: the bigger, the newer.
            const std::string kept = stem + (c.earlier_name_taken ? " (earlier, 2).mpg" : " (earlier).mpg");
            EXPECT_EQ(run.err, "zarvik: the earlier " + name + " is kept as " + kept + "\n");
            EXPECT_EQ(read_file(program_folder + kept), earlier);
            if (c.earlier_name_taken) {
                EXPECT_EQ(read_file(program_folder + stem + " (earlier).mpg"), "older still " + name);
                EXPECT_EQ(read_file(program_folder + stem + " (earlier 2).mpg"), "older than that " + name);
            }
            EXPECT_EQ(files_in_trash(), std::vector<std::string>{});
        }
    }
    empty_trash();
}

}  // namespace
}  // namespace zarvik::faults
