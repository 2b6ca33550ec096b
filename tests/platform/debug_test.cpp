// Tests of the debug output: messages reach an installed sink whole, from any thread.
#include "platform/debug.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/CapturedDebugOutput.h"

TEST(Debug, SinkReceivesEachMessageWhole) {
  t7test::CapturedDebugOutput captured;
  platform::DebugOutput(u"tessel7 - process attach\n");
  platform::DebugOutput(static_cast<const char16_t*>(nullptr));
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([] {
      for (int j = 0; j < 100; ++j) platform::DebugOutput(u"x");
    });
  // Joining first means every thread's messages are in before they are read.
  for (auto& t : threads) t.join();
  const auto messages = captured.Messages();
  // The attach text, the null pointer and 4 threads of 100 messages each make 1 + 1 + 400 = 402.
  ASSERT_EQ(messages.size(), 402u);
  EXPECT_EQ(messages[0], u"tessel7 - process attach\n");
  EXPECT_EQ(messages[1], u"(null)");
}
