// Tests of the trace: nothing formatted without a handler, the assertion report, the 4095-unit
// limit, raw text, narrow formatting, the origin of a line, a handler that traces, and traces from
// other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "support/CapturedTrace.h"
#include "tessel7/foundation/Debug.h"

namespace {

TEST(Debug, WithoutAHandlerNothingIsFormatted) {
  ASSERT_TRUE(Debug::OnTrace.empty());
  // Formatting would read this text through a pointer that points nowhere.
  Debug::Trace(u"%s", reinterpret_cast<const char16_t*>(16));
  Debug::Trace("%s", reinterpret_cast<const char*>(16));
  Debug::RawTrace(u"unseen");
  t7test::CapturedTrace trace;
  EXPECT_TRUE(trace.Lines().empty());
}

TEST(Debug, AssertFailureTracesOneReportAndReturns) {
  t7test::CapturedTrace trace;
  Debug::AssertFailure(u"x > 0", u".\\src\\Movie", 12);
  ASSERT_EQ(trace.Lines().size(), 1u);
  EXPECT_EQ(trace.Text(), "ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - x > 0 in .\\src\\Movie at line 12");
}

TEST(Debug, TextOfMoreThan4095UnitsIsTruncatedAfterAReport) {
  t7test::CapturedTrace trace;
  const std::u16string fits(4095, u'a');
  Debug::Trace(u"%s", fits.c_str());
  ASSERT_EQ(trace.Lines().size(), 1u);
  EXPECT_EQ(trace.Lines()[0], fits);

  trace.Clear();
  const std::u16string over(4096, u'b');
  Debug::Trace(u"%s", over.c_str());
  const auto lines = trace.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(platform::Utf16ToUtf8(lines[0]),
            "ASSERT FAIL! [DISABLE ASSERTS BEFORE SHIP] - false in .\\src\\Debug.cpp at line 19");
  EXPECT_EQ(lines[1], over.substr(0, 4095));

  trace.Clear();
  Debug::Trace("%s", std::string(5000, 'c').c_str());
  ASSERT_EQ(trace.Lines().size(), 2u);
  EXPECT_NE(trace.Text().find("at line 39"), std::string::npos);
  EXPECT_EQ(trace.Lines()[1], std::u16string(4095, u'c'));
}

TEST(Debug, RawTextAndNarrowFormatting) {
  t7test::CapturedTrace trace;
  Debug::RawTrace(u"100%s done");
  Debug::Trace("%d \xC3\xA9t\xC3\xA9s", 3);  // UTF-8 text
  Debug::Trace(u"%hs=%d", "n", 5);
  const auto lines = trace.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], u"100%s done");
  EXPECT_EQ(lines[1], u"3 \u00E9t\u00E9s");
  EXPECT_EQ(lines[2], u"n=5");
}

// Records the origin of each line it receives.
struct Origins {
  std::vector<Debug::Origin> seen;
  void OnTrace(const char16_t*) { seen.push_back(Debug::CurrentOrigin()); }
};

// A handler tells a script's own lines from the engine's; outside a handler the origin is the
// engine's.
TEST(Debug, AHandlerKnowsWhetherALineIsAScriptsOwn) {
  Origins origins;
  Debug::OnTrace.ConnectMember(&origins, &Origins::OnTrace);
  Debug::RawTrace(u"traced by a script", Debug::Origin::kScript);
  Debug::Trace(u"the engine's");
  Debug::RawTrace(u"the engine's, raw");
  Debug::OnTrace.DisconnectMember(&origins, &Origins::OnTrace);
  EXPECT_EQ(origins.seen, (std::vector<Debug::Origin>{Debug::Origin::kScript, Debug::Origin::kEngine,
                                                      Debug::Origin::kEngine}));
  EXPECT_EQ(Debug::CurrentOrigin(), Debug::Origin::kEngine);
}

// A handler that traces from inside itself.
struct Echo {
  int calls = 0;
  void OnTrace(const char16_t*) {
    ++calls;
    Debug::Trace(u"echo %d", calls);
    Debug::RawTrace(u"echo");
  }
};

TEST(Debug, AHandlerThatTracesDoesNotRecurse) {
  t7test::CapturedTrace trace;
  Echo echo;
  Debug::OnTrace.ConnectMember(&echo, &Echo::OnTrace);
  Debug::Trace(u"first");
  Debug::Trace(u"second");
  Debug::OnTrace.DisconnectMember(&echo, &Echo::OnTrace);
  EXPECT_EQ(echo.calls, 2);
  EXPECT_EQ(trace.Text(), "firstsecond");
}

TEST(Debug, TracesFromOtherThreadsReachTheHandlersWhileTheyChange) {
  t7test::CapturedTrace trace;
  std::atomic<bool> stop{false};
  std::thread tracer([&] {
    for (int i = 0; i < 2000 && !stop; ++i) Debug::Trace(u"line %d", i);
  });
  for (int i = 0; i < 200; ++i) {
    t7test::CapturedTrace passing;  // connects and disconnects while the other thread traces
  }
  stop = true;
  tracer.join();
  for (const auto& line : trace.Lines()) EXPECT_EQ(line.rfind(u"line ", 0), 0u);
  Debug::Trace(u"after");
  EXPECT_EQ(trace.Lines().back(), u"after");
}

}  // namespace
