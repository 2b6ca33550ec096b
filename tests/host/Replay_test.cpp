// Tests of the replay file: its events become the window messages an X window would send, at the
// frames they name, and a line that is not an event is refused with its place in the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Replay.h"
#include "support/PeakMemory.h"
#include "support/Sanitizers.h"

namespace {

namespace msg = platform::window::msg;
using player::Replay;

std::vector<platform::window::Message> Messages(Replay& replay, long frames) { return replay.Take(frames); }

TEST(Replay, EventsBecomeWindowMessagesWhenTheirFrameComes) {
  std::istringstream file(
      "# a comment, then a blank line\n"
      "\n"
      "0 tap 10 20\n"
      "  3 move -5 0x10\n"
      "3 up 479 799\n"
      "7 key 0x27\n"
      "7 keydown 13\n"
      "9 keyup 13\n"
      "9 down 1 2");
  Replay replay;
  std::string error;
  ASSERT_TRUE(replay.Read(file, "taps", &error)) << error;
  EXPECT_EQ(replay.LastFrame(), 9);

  const auto first = Messages(replay, 0);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].message, msg::kLButtonDown);
  EXPECT_EQ(first[0].wParam, 1u);
  EXPECT_EQ(first[0].lParam, 10 | (20 << 16));
  EXPECT_EQ(first[1].message, msg::kLButtonUp);
  EXPECT_EQ(first[1].wParam, 0u);
  EXPECT_TRUE(Messages(replay, 2).empty());

  const auto moved = Messages(replay, 5);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].message, msg::kMouseMove);
  EXPECT_EQ(moved[0].lParam, 0xFFFB | (16 << 16)) << "a negative x keeps its sign in its word";
  EXPECT_EQ(moved[1].lParam, 479 | (799 << 16));

  const auto keys = Messages(replay, 100);
  ASSERT_EQ(keys.size(), 6u) << "every frame that came meanwhile";
  EXPECT_EQ(keys[0].message, msg::kKeyDown);
  EXPECT_EQ(keys[0].wParam, 0x27u);
  EXPECT_EQ(keys[0].lParam & 0x40000000, 0) << "a first press, not a repeat";
  EXPECT_EQ(keys[1].message, msg::kKeyUp) << "an arrow types nothing";
  EXPECT_EQ(keys[2].message, msg::kKeyDown);
  EXPECT_EQ(keys[3].message, msg::kChar) << "Return types its character, as the keyboard does";
  EXPECT_EQ(keys[3].wParam, u'\r');
  EXPECT_EQ(keys[4].message, msg::kKeyUp);
  EXPECT_EQ(keys[5].message, msg::kLButtonDown);
  EXPECT_TRUE(Messages(replay, 200).empty()) << "each event is given once";
}

// An event's time is its frame's on the replay's clock, not the time it is taken.
TEST(Replay, EachEventCarriesTheTimeOfItsFrame) {
  std::istringstream file("0 down 1 1\n3 move 1 5\n3 up 1 5\n100000000 key 13\n");
  Replay replay;
  std::string error;
  ASSERT_TRUE(replay.Read(file, "times", &error)) << error;
  replay.StartClock(0xFFFFFFC0, 33.5);
  std::vector<uint32_t> times;
  while (replay.HasDue(100000000))
    for (const auto& m : Messages(replay, 100000000)) times.push_back(m.time);
  // 3 frames are 100.5 ms; the tick wraps at 2^32. The key goes down, types and comes up.
  const uint32_t last = 0xFFFFFFC0u + 3350000000u;
  EXPECT_EQ(times, (std::vector<uint32_t>{0xFFFFFFC0, 0x25, 0x25, last, last, last}));
}

TEST(Replay, TypedTextHoldsAndMenuChoices) {
  std::istringstream file(
      "2 type h\xC3\xA9 x\n"
      "4 menu 2\n"
      "6 hold 3 4\n");
  Replay replay;
  std::string error;
  ASSERT_TRUE(replay.Read(file, "typing", &error)) << error;
  const auto typed = Messages(replay, 2);
  ASSERT_EQ(typed.size(), 4u) << "one character a unit, inner blanks kept";
  EXPECT_EQ(typed[0].message, msg::kChar);
  EXPECT_EQ(typed[0].wParam, u'h');
  EXPECT_EQ(typed[1].wParam, 0xE9u);
  EXPECT_EQ(typed[2].wParam, u' ');
  const auto menu = Messages(replay, 4);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].message, player::kMenuChoice);
  EXPECT_EQ(menu[0].wParam, 2u);
  const auto held = Messages(replay, 6);
  ASSERT_EQ(held.size(), 3u);
  EXPECT_EQ(held[0].message, player::kHoldNext);
  EXPECT_EQ(held[1].message, msg::kLButtonDown);
  EXPECT_EQ(held[2].message, msg::kLButtonUp);
}

// One blank ends the word "type"; every character after it is typed, blanks at the start and at
// the end too, so a replay can type text that begins with a blank.
TEST(Replay, TypeTypesEveryCharacterAfterTheBlankThatEndsTheWord) {
  const struct {
    const char* line;
    std::u16string typed;
  } cases[] = {
      {"1 type hi", u"hi"},
      {"1 type  Lovelace", u" Lovelace"},
      {"1 type   Lovelace", u"  Lovelace"},
      {"1 type\t\tx ", u"\tx "},
      {"1 type  ", u" "},
  };
  for (const auto& c : cases) {
    std::istringstream file(c.line);
    Replay replay;
    std::string error;
    ASSERT_TRUE(replay.Read(file, "typing", &error)) << error;
    std::u16string typed;
    for (const auto& m : Messages(replay, 1)) typed += static_cast<char16_t>(m.wParam);
    EXPECT_EQ(typed, c.typed) << c.line;
  }
}

// Keys go to the window that has the focus as they are posted: those that follow a pointer event
// wait for the next batch, taken once the pointer's messages are in (a tap may open an edit box).
TEST(Replay, KeysAfterAPointerEventComeInTheNextBatch) {
  std::istringstream file("0 key 65\n0 tap 1 1\n0 menu 1\n0 type ab\n0 move 2 2\n0 up 2 2\n0 keyup 65\n");
  Replay replay;
  std::string error;
  ASSERT_TRUE(replay.Read(file, "mixed", &error)) << error;
  std::vector<size_t> batches;
  while (replay.HasDue(0)) batches.push_back(replay.Take(0).size());
  EXPECT_EQ(batches, (std::vector<size_t>{6, 4, 1})) << "key and tap and menu; type, move and up; keyup";
}

TEST(Replay, LinesThatAreNotEventsAreRefusedWithTheirPlace) {
  const char* refused[] = {
      "tap 1 2",         "-1 tap 1 2",    "x tap 1 2",   "1 press 1 2", "1 tap 1",
      "1 tap 1 2 3",     "1 tap 40000 2", "1 tap a b",   "1 key",       "1 key 0",
      "1 key 256",       "1 key 65 66",   "1 move 1.5 2", "5 key 13\n4 key 13",
      "1 type",          "1 type ",       "1 menu",      "1 menu x",    "1 menu 70000",
  };
  for (const char* text : refused) {
    std::istringstream file(text);
    Replay replay;
    std::string error;
    EXPECT_FALSE(replay.Read(file, "bad.replay", &error)) << text;
    EXPECT_NE(error.find("bad.replay:"), std::string::npos) << error;
  }
  Replay replay;
  std::string error;
  EXPECT_FALSE(replay.Load("/nonexistent/taps.replay", &error));
  EXPECT_EQ(error, "cannot read the replay file /nonexistent/taps.replay: No such file or directory");
  EXPECT_FALSE(replay.Load("/tmp", &error));
  EXPECT_EQ(error, "cannot read the replay file /tmp: it is a folder");
}

// A file an editor saved with the UTF-8 byte-order mark and Windows line ends reads as any other.
TEST(Replay, AByteOrderMarkAndCarriageReturnsAreNotPartOfTheEvents) {
  std::istringstream file("\xEF\xBB\xBF" "2 tap 10 20\r\n# a note\r\n3 type hi\r\n");
  Replay replay;
  std::string error;
  ASSERT_TRUE(replay.Read(file, "marked.replay", &error)) << error;
  EXPECT_EQ(replay.Take(2).size(), 2u) << "down and up";
  EXPECT_EQ(replay.Take(3).size(), 2u) << "h and i, without the carriage return";
}

// A file takes memory in proportion to it, however many messages its lines make: a line typing
// 4 MiB of text, and 400,000 taps, each read and taken whole, a batch at a time.
TEST(Replay, AFileTakesMemoryInProportionToItAndItsMessagesComeABatchAtATime) {
  const std::string typing = "0 type " + std::string(4 << 20, 'a') + "z\n";
  std::string taps;
  while (taps.size() < typing.size()) taps += "0 tap 1 1\n";
  const struct {
    const char* what;
    const std::string& text;
    size_t messages;
    uint32_t last;
  } files[] = {{"typing", typing, (4u << 20) + 1, msg::kChar}, {"taps", taps, taps.size() / 10 * 2, msg::kLButtonUp}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.what);
    const auto readAndTake = [&] {
      std::istringstream in(file.text);
      Replay replay;
      std::string error;
      EXPECT_TRUE(replay.Read(in, "big.replay", &error)) << error;
      size_t taken = 0;
      platform::window::Message last;
      while (replay.HasDue(0)) {
        const auto batch = replay.Take(0);
        EXPECT_FALSE(batch.empty());
        EXPECT_LE(batch.size(), Replay::kBatch);
        taken += batch.size();
        last = batch.back();
      }
      EXPECT_EQ(taken, file.messages);
      EXPECT_EQ(last.message, file.last);
      if (file.last == msg::kChar) {
        EXPECT_EQ(last.wParam, u'z');
      }
    };
    readAndTake();
    if (!t7test::kMeasuresMemory) continue;
    const long growth = t7test::PeakGrowthKib([&] { readAndTake(); });
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, static_cast<long>(8 * file.text.size() / 1024)) << "KiB";
    std::printf("%s, a file of %zu KiB: peak %ld KiB\n", file.what, file.text.size() / 1024, growth);
  }
}

}  // namespace
