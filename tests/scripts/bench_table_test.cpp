// Tests of scripts/bench-table, the table that ends `make bench`: a pair whose floor took no time in
// a repetition gets a row without a ratio, and the rest of the table is whole; a counter that is a
// ratio is judged and shown to two places.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/CommandOutput.h"

namespace {

namespace fs = std::filesystem;

// One repetition of a benchmark as Google Benchmark writes it, one key a line, with the counters
// given as their lines ("      \"key\": value,\n").
std::string Repetition(const std::string& name, int index, double nanoseconds, const std::string& counters = "") {
  char times[96];
  std::snprintf(times, sizeof times, "      \"real_time\": %g,\n      \"cpu_time\": %g,\n", nanoseconds, nanoseconds);
  return "    {\n      \"name\": \"" + name + "\",\n      \"run_name\": \"" + name +
         "\",\n      \"run_type\": \"iteration\",\n      \"repetition_index\": " + std::to_string(index) + ",\n" +
         times + counters + "      \"time_unit\": \"ns\"\n    }";
}

// The table made of these results and pairs, from files in a folder of the test's own.
t7test::CommandResult Table(const std::string& json, const std::string& pairs) {
  const fs::path folder = fs::path(testing::TempDir()) / ("bench-table-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "results.json") << json;
  std::ofstream(folder / "pairs") << pairs;
  const t7test::CommandResult table = t7test::RunCommand("sh '" T7_SCRIPTS "/bench-table' '" +
                                                         (folder / "pairs").string() + "' '" +
                                                         (folder / "results.json").string() + "'");
  fs::remove_all(folder);
  return table;
}

// The words of each row of the table that the engine benchmark begins.
std::vector<std::vector<std::string>> Rows(const std::string& table, const std::string& engine) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    if (!row.empty() && row[0] == engine) rows.push_back(row);
  }
  return rows;
}

TEST(BenchTable, AFloorThatTookNoTimeInARepetitionGivesARowWithoutARatioAndTheTableGoesOn) {
  // BM_Quick's floor reads 0 in one of its nine repetitions; the pair after it is sound.
  std::string json = "{\n  \"benchmarks\": [\n";
  for (int i = 0; i < 9; ++i)
    json += Repetition("BM_Quick", i, 40) + ",\n" + Repetition("BM_QuickFloor", i, i == 4 ? 0 : 20) + ",\n" +
            Repetition("BM_Steady", i, 300) + ",\n" + Repetition("BM_SteadyFloor", i, 100) + (i < 8 ? ",\n" : "\n");
  const t7test::CommandResult table = Table(json + "  ]\n}\n",
                                            "BM_Quick BM_QuickFloor 3.0 cpu\nBM_Quick BM_QuickFloor 3.0 min\n"
                                            "BM_Steady BM_SteadyFloor 4.0 cpu\n");
  EXPECT_EQ(table.exitCode, 0);
  // engine, floor, by, ratio, range, goal, verdict
  const auto quick = Rows(table.output, "BM_Quick");
  ASSERT_EQ(quick.size(), 2u) << table.output;
  for (const auto& row : quick) {
    ASSERT_EQ(row.size(), 7u) << table.output;
    EXPECT_EQ(row[3], "-") << "no ratio, by " << row[2];
    EXPECT_EQ(row[6], "-") << "no verdict, by " << row[2];
  }
  const auto steady = Rows(table.output, "BM_Steady");
  ASSERT_EQ(steady.size(), 1u) << table.output;
  EXPECT_EQ(steady[0][3], "3.00x");
  EXPECT_EQ(steady[0][6], "holds");
}

TEST(BenchTable, ARatioCounterIsJudgedOnItsMedianAndShownToTwoPlaces) {
  // Medians 1.03 (under 1.05) and 1.07 (over it), and a whole counter beside them.
  std::string json = "{\n  \"benchmarks\": [\n";
  const double under[] = {1.01, 1.03, 1.04}, over[] = {1.06, 1.07, 1.2};
  for (int i = 0; i < 3; ++i)
    json += Repetition("BM_Under", i, 10, "      \"ratio\": " + std::to_string(under[i]) + ",\n") + ",\n" +
            Repetition("BM_Over", i, 10, "      \"ratio\": " + std::to_string(over[i]) + ",\n") + ",\n" +
            Repetition("BM_Bytes", i, 10, "      \"bytes\": " + std::to_string(5000 + i) + ",\n") +
            (i < 2 ? ",\n" : "\n");
  const t7test::CommandResult table =
      Table(json + "  ]\n}\n", "BM_Under - 1.05 ratio\nBM_Over - 1.05 ratio\nBM_Bytes - 6144 bytes\n");
  EXPECT_EQ(table.exitCode, 0);
  // engine, floor, counter, median, range, goal, verdict
  const struct {
    const char* engine;
    const char* median;
    const char* range;
    const char* verdict;
  } rows[] = {{"BM_Under", "1.03", "1.01..1.04", "holds"},
              {"BM_Over", "1.07", "1.06..1.20", "FAILS"},
              {"BM_Bytes", "5001", "5000..5002", "holds"}};
  for (const auto& expected : rows) {
    const auto found = Rows(table.output, expected.engine);
    ASSERT_EQ(found.size(), 1u) << table.output;
    ASSERT_EQ(found[0].size(), 7u) << table.output;
    EXPECT_EQ(found[0][3], expected.median) << expected.engine;
    EXPECT_EQ(found[0][4], expected.range) << expected.engine;
    EXPECT_EQ(found[0][6], expected.verdict) << expected.engine;
  }
}

}  // namespace
