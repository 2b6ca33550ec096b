// The reference of the engine's script module kept in docs/script-api.md is what the module holds:
// a binding table changed without writing the file again fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tessel7/bindings/SwigReference.h"

namespace {

TEST(ScriptApiReference, TheCommittedFileIsWhatTheModuleHolds) {
  std::ifstream in(T7_DOCS "/script-api.md", std::ios::binary);
  ASSERT_TRUE(in) << T7_DOCS "/script-api.md is missing";
  std::ostringstream committed;
  committed << in.rdbuf();
  const std::string written = Tessel7ScriptReference();
  ASSERT_FALSE(written.empty());
  EXPECT_TRUE(committed.str() == written)
      << "docs/script-api.md differs from the script module's binding tables: write it again with "
         "`cmake --build build --target script-api-reference` and commit it";
}

}  // namespace
