// Building List1 the way a command line or a drop does: clear, add every path,
// read every entry back in order. Runs at 20,000 and 200,000 random paths and
// prints how the time grows; n log n would give about 12.3.
//
//   zarvik_list_bench [--smoke] [Google Benchmark flags]
//
// Without --benchmark_repetitions it runs 7 repetitions of each size, interleaved,
// and compares medians (and minimums, as a check against the machine's noise).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unicode/ucol.h>

#include "join/sort_keys.h"
#include "join/sorted_file_list.h"

namespace {

constexpr double kGrowthGoal = 13.0;

// Paths shaped like a real drop: a handful of folders, names of mixed case,
// digits, blanks and now and then an accent.
std::vector<std::string> random_paths(std::size_t count) {
    std::mt19937_64 random(20240611 + count);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-";
    static const char* const accents[] = {"é", "ü", "Å", "ç"};
    auto word = [&](std::size_t min, std::size_t max) {
        std::string text;
        const std::size_t length = min + random() % (max - min + 1);
        for (std::size_t i = 0; i < length; ++i) {
            if (random() % 40 == 0) text += accents[random() % 4];
            else text += letters[random() % (sizeof letters - 1)];
        }
        return text;
    };
    std::vector<std::string> folders;
    for (int i = 0; i < 64; ++i) folders.push_back("/home/user/Videos/" + word(4, 16) + "/");
    std::vector<std::string> paths;
    paths.reserve(count);
    for (std::size_t i = 0; i < count; ++i) paths.push_back(folders[random() % folders.size()] + word(6, 30) + ".mpg");
    return paths;
}

// The list's order checked against ICU's own comparison, pair by pair, on
// paths made to tie: few letters, case and accents that only the later levels
// or the byte tie-break tell apart, shared folders, duplicates, the empty
// path. A faster list that sorts wrongly must not pass for a faster list.
bool order_is_right() {
    std::mt19937 random(7);
    static const char* const pieces[] = {"a", "A", "b", "e", "E", "\xC3\xA9", "\xC3\x89", " ", "-", "1", "10", "."};
    static const char* const folders[] = {"", "/v/", "/V/", "/v/sub/", "/v/a/", "/v/A/"};
    std::vector<std::string> paths = {"", "", "/"};
    for (int i = 0; i < 4000; ++i) {
        std::string path = folders[random() % 6];
        for (std::size_t n = random() % 14; n > 0; --n) path += pieces[random() % 12];
        paths.push_back(path);
        if (random() % 10 == 0) paths.push_back(path);
    }
    zarvik::SortedFileList list("");
    for (const std::string& path : paths) list.add(path);

    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("", &status);
    ucol_setStrength(collator, UCOL_SECONDARY);
    // Each path is ordered by its absolute form (a relative one from here),
    // ties by the path as given.
    auto before = [&](const std::string& a_path, const std::string& b_path) {
        const std::string a = zarvik::sorting_path(a_path).value_or(a_path);
        const std::string b = zarvik::sorting_path(b_path).value_or(b_path);
        UErrorCode error = U_ZERO_ERROR;
        const UCollationResult order = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                        static_cast<int32_t>(b.size()), &error);
        return order != UCOL_EQUAL ? order == UCOL_LESS : a_path < b_path;
    };
    std::vector<std::string> expected = paths;
    std::sort(expected.begin(), expected.end(), before);
    ucol_close(collator);

    bool right = list.count() == expected.size();
    for (std::size_t i = 0; right && i < expected.size(); ++i) {
        if (list.entry(i) != expected[i]) {
            std::fprintf(stderr, "zarvik_list_bench: entry %zu is \"%s\", ICU puts \"%s\" there\n", i,
                         list.entry(i).c_str(), expected[i].c_str());
            right = false;
        }
    }
    // Added in two rounds, read in between: the second round is merged in.
    zarvik::SortedFileList halves("");
    for (std::size_t i = 0; i < paths.size() / 2; ++i) halves.add(paths[i]);
    benchmark::DoNotOptimize(halves.entry(0));  // a read sorts what is there
    for (std::size_t i = paths.size() / 2; i < paths.size(); ++i) halves.add(paths[i]);
    for (std::size_t i = 0; right && i < expected.size(); ++i) {
        if (halves.entry(i) != expected[i]) {
            std::fprintf(stderr, "zarvik_list_bench: after a merge, entry %zu is \"%s\", ICU puts \"%s\" there\n", i,
                         halves.entry(i).c_str(), expected[i].c_str());
            right = false;
        }
    }
    return right;
}

void build_list(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> paths = random_paths(count);
    zarvik::SortedFileList list("");
    for (auto _ : state) {
        // Emptying the last round's list is not building this one.
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
        for (const std::string& path : paths) list.add(path);
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < list.count(); ++i) bytes += list.entry(i).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

// Keeps each size's median and minimum over the repetitions (or the one time
// there is) to print the growth after the usual console output.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    GrowthReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const long long count = std::stoll(run.run_name.args);
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            const double cpu = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                median_[count] = seconds;
                min_[count] = seconds;
                cpu_median_[count] = cpu;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                median_[count] = seconds;
                cpu_median_[count] = cpu;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                min_[count] = seconds;
            }
        }
    }
    double median(long long count) const { return find(median_, count); }
    double min(long long count) const { return find(min_, count); }
    double cpu_median(long long count) const { return find(cpu_median_, count); }

private:
    static double find(const std::map<long long, double>& times, long long count) {
        const auto found = times.find(count);
        return found == times.end() ? 0 : found->second;
    }
    std::map<long long, double> median_;
    std::map<long long, double> min_;
    std::map<long long, double> cpu_median_;
};

double smallest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

}  // namespace

int main(int argc, char** argv) {
    bool smoke = false;
    bool repetitions_given = false;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
            continue;
        }
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitions_given = true;
        arguments.push_back(argv[i]);
    }
    // Repetitions of both sizes in random order, so that a burst of load from
    // the machine's other users lands on either size alike.
    std::string repetitions = "--benchmark_repetitions=7";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::string min_time = "--benchmark_min_time=0.01";
    if (smoke) {
        arguments.push_back(min_time.data());
    } else if (!repetitions_given) {
        arguments.push_back(repetitions.data());
        arguments.push_back(interleave.data());
        arguments.push_back(aggregates.data());
    }
    const long long small = smoke ? 200 : 20000;
    const long long large = smoke ? 2000 : 200000;

    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 2;
    benchmark::RegisterBenchmark("List1", build_list)
        ->Arg(small)
        ->Arg(large)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", smallest);

    if (!order_is_right()) return 1;

    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double a = reporter.median(small), b = reporter.median(large);
    const double a_min = reporter.min(small), b_min = reporter.min(large);
    const double a_cpu = reporter.cpu_median(small), b_cpu = reporter.cpu_median(large);
    if (a <= 0 || b <= 0 || a_min <= 0 || b_min <= 0 || a_cpu <= 0 || b_cpu <= 0) {
        std::fprintf(stderr, "zarvik_list_bench: no times for both sizes\n");
        return 1;
    }
    const double growth = b / a;
    std::printf("\nList1 %lld paths: %.1f ms (%.2f us a path), %lld paths: %.1f ms (%.2f us a path); medians\n", small,
                a * 1e3, a * 1e6 / static_cast<double>(small), large, b * 1e3, b * 1e6 / static_cast<double>(large));
    std::printf("List1 growth %lld/%lld: %.2f on medians (%.2f on minimums, %.2f on CPU time) (goal <= %.0f: %s; "
                "linear 10, n log n about 12.3)%s\n",
                large, small, growth, b_min / a_min, b_cpu / a_cpu, kGrowthGoal, growth <= kGrowthGoal ? "met" : "MISSED",
                smoke ? " [smoke: sizes too small to mean anything]" : "");
    return 0;
}
