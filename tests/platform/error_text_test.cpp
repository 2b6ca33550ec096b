// Tests of the texts of the system's error codes.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/registry.h"

namespace {

// Checks ErrorText three ways: the listed codes must give some text, access denied its exact
// words, and a code without a text, such as 1 or -5, an empty string.
TEST(ErrorText, EveryCodeTheServicesReportHasATextAndOthersNone) {
  for (long code : {0L, 2L, 3L, 4L, 5L, 6L, 8L, 32L, 80L, 87L, 112L, 145L, 183L, 234L, 259L, 1018L})
    EXPECT_FALSE(platform::files::ErrorText(code).empty()) << code;
  EXPECT_EQ(platform::files::ErrorText(platform::registry::kAccessDenied), u"Access is denied.");
  EXPECT_TRUE(platform::files::ErrorText(1).empty());
  EXPECT_TRUE(platform::files::ErrorText(-5).empty());
}

}  // namespace
