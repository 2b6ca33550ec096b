// TestMain.cpp - the main of every test program: GoogleTest's, run in a device root of the
// process's own (a fresh temporary folder, removed at the end). CTest runs each test case as a
// process of its own, many at once: so none of them shares a named mutex, a registry or a table of
// windows with another, or finds what another left there. The programs a test starts are given it
// through $TESSEL7_ROOT; a death test's child (the program run again by GoogleTest for the one
// test) stays in its parent's. Pictures load as they are asked for, without the frame's decode
// budget, so that a test's first frame shows every picture it names (the budget's own tests put it
// in force).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "support/TempDeviceRoot.h"
#include "tessel7/render/ResourceCache.h"

int main(int argc, char** argv) {
  bool deathTestChild = false;
  for (int i = 1; i < argc; ++i)
    deathTestChild = deathTestChild || std::string_view(argv[i]).find("gtest_internal_run_death_test") != std::string_view::npos;
  testing::InitGoogleTest(&argc, argv);
  tessel7::ResourceCache::SetDecodeBudget(0);
  std::optional<t7test::TempDeviceRoot> root;
  if (!deathTestChild) {
    root.emplace();
    setenv("TESSEL7_ROOT", root->HostFolder().c_str(), 1);
  }
  return RUN_ALL_TESTS();
}
