// Paths no shell would type without care: every byte of each must reach the
// join untouched, and the order must be the list's own.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "faults/fault_support.h"
#include "join/sorted_file_list.h"
#include "support/test_support.h"

namespace zarvik::faults {
namespace {

using testing::install_program;
using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::TempFolder;
using testing::write_file;

class OddNames : public ::testing::Test {
protected:
    void SetUp() override { program = install_program(program_folder.path()); }

    // Runs the program on `arguments` from `inputs` and checks that the output
    // is the files, each read through its own path, in the list's order.
    void expect_joined_in_list_order(const std::vector<std::string>& arguments) {
        const auto run = run_program(program, arguments, RunOptions{.working_directory = inputs.path()});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.err, "");
        // The same collation locale as the program (the same environment), and
        // the paths as the program sees them from its folder: the order is by
        // absolute path.
        SortedFileList list;
        for (const std::string& path : arguments) list.add(path.starts_with("/") ? path : inputs / path);
        std::vector<std::string> in_order;
        for (std::size_t i = 0; i < list.count(); ++i) in_order.push_back(list.entry(i));
        EXPECT_TRUE(holds_concatenation(testing::the_output_in(program_folder.path()), in_order));
    }

    TempFolder program_folder;
    TempFolder inputs;
    std::string program;
};

TEST_F(OddNames, EveryByteOfEachPathIsKept) {
    const std::vector<std::string> names = {
        "a b", " leading blank", "trailing blank ", "  ", "tab\there", "new\nline", "carriage\rreturn",
        "double\"quote", "\"quoted\"", "single'quote", "back\\slash", "-", "--", "-x", "--help", "-- -",
        "*", "?", "$HOME", ";ls", "~", "\xff\xfe", "a\x80z", "\xc3\x28", "\xed\xa0\x80",  // invalid UTF-8
        "日本語.mpg", "Ελληνικά", "русский", "ΑΒΓ", "αβγ", "עברית", "العربية", "हिन्दी", "😀", "한국어",
        "e\xcc\x81", "\xc3\xa9",  // é, decomposed and precomposed: equal to the collation
        "A", "a", "SS", "ß",
    };
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < names.size(); ++i) {
        write_file(inputs / names[i], "<" + std::to_string(i) + ">");
        arguments.push_back(names[i]);
    }
    // The same file twice is joined twice; a path through a folder with a blank.
    arguments.push_back("a b");
    ASSERT_EQ(mkdir((inputs / "x y").c_str(), 0755), 0);
    write_file(inputs / "x y/-z", "<in a folder>");
    arguments.push_back(inputs / "x y/-z");
    arguments.push_back("x y/-z");

    expect_joined_in_list_order(arguments);
}

TEST_F(OddNames, APathOf4000Bytes) {
    std::string path = inputs.path();
    while (path.size() + 201 < 4000) {
        path += std::string(200, 'd') + "/";
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path.size();
    }
    path += std::string(4000 - path.size(), 'f');
    ASSERT_EQ(path.size(), 4000u);
    write_file(path, "deep");
    write_file(inputs / "shallow", "shallow");
    expect_joined_in_list_order({path, "shallow"});
}

TEST_F(OddNames, TenThousandArguments) {
    // Names that collate close together: case, accents and scripts mixed,
    // some given twice.
    const std::vector<std::string> pieces = {"a", "A", "b", "B", "é", "É", "e", "ß", "ss", "-", " ", ".", "0", "9", "日", "ж", "Ж"};
    std::mt19937 random(42);
    std::vector<std::string> arguments;
    for (int i = 0; i < 10000; ++i) {
        std::string name;
        const int length = 1 + static_cast<int>(random() % 8);
        for (int j = 0; j < length; ++j) name += pieces[random() % pieces.size()];
        if (name.find_first_not_of('.') == std::string::npos) name += "a";  // not "." or ".."
        if (!testing::exists(inputs / name)) write_file(inputs / name, "<" + std::to_string(i) + ">");
        arguments.push_back(name);
    }
    expect_joined_in_list_order(arguments);
}

}  // namespace
}  // namespace zarvik::faults
