// Tests of the sound service: what opens (WAV files with PCM samples, read through the device
// files), what is refused (missing and broken files), and the record of opened, played, stopped and
// closed sounds that stands in for an audio device.
#include "platform/sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "support/CapturedDebugOutput.h"
#include "support/TempDeviceRoot.h"

namespace sound = platform::sound;
using sound::Action;
using sound::Format;

namespace {

// Masks each byte, so bits above the sixteenth are dropped. The braces build a string of exactly
// two characters, which keeps zero bytes: 1 becomes 01 00.
std::string Le16(uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
// The low half goes first: 8000 is 0x1F40 and becomes 40 1F 00 00.
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
// Takes the size to write separately from the body, so that a test can claim more bytes than it
// supplies. No pad byte is added in this form.
std::string Chunk(const std::string& id, const std::string& body, uint32_t claimedSize) {
  return id + Le32(claimedSize) + body;
}
// An honest chunk: the size counts the body alone, and an odd body is followed by a zero byte
// outside that count. A body of 7 bytes claims 7 and takes up 8.
std::string Chunk(const std::string& id, const std::string& body) {
  return Chunk(id, body, static_cast<uint32_t>(body.size())) + (body.size() % 2 ? std::string(1, '\0') : "");
}
// The body of a "fmt " chunk; the block alignment follows from channels and bits unless given.
std::string FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1) {
  // Two channels of 16 bits give 4. The division drops a remainder, so 12 bits would count as one
  // byte, which is why the 12-bit case passes its alignment itself.
  const uint16_t align =
      blockAlign >= 0 ? static_cast<uint16_t>(blockAlign) : static_cast<uint16_t>(channels * (bits / 8));
  return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}
// The extensible format (tag 0xFFFE) around a sub-format tag (1 is PCM, 3 is floating point).
std::string ExtensibleBody(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits) {
  // The 22 counts the bytes after it: 2 for the bits, 4, 2 for the sub-format tag and 14 for the
  // rest, so the whole body is 16 + 2 + 22 = 40 bytes. The explicit length 14 is needed because
  // the literal contains zero bytes, at the first of which a plain C string would end.
  return FormatBody(0xFFFE, channels, rate, bits) + Le16(22) + Le16(bits) + Le32(3) + Le16(subTag) +
         std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}
// The size covers "WAVE" and the chunks but not the eight bytes before them, hence the 4.
std::string Riff(const std::string& chunks) {
  return "RIFF" + Le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}
// One frame is a single 16-bit sample, so 80 frames make 160 bytes of data.
std::string Pcm16Mono(uint32_t frames) {
  return Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 16)) + Chunk("data", std::string(frames * 2, '\x11')));
}

// The record is shared by the whole process, so it is emptied on both sides of a test; the device
// root is new for each one.
class SoundService : public ::testing::Test {
 protected:
  void SetUp() override { sound::ClearRecorded(); }
  void TearDown() override { sound::ClearRecorded(); }

  t7test::TempDeviceRoot root;
};

}  // namespace

TEST_F(SoundService, OpenPlayStopAndCloseAreRecordedInOrder) {
  root.Write("Sounds/Click.wav", Pcm16Mono(80));
  // Channels, rate, bits and length in frames, as Pcm16Mono(80) writes them.
  const Format format{1, 8000, 16, 80};

  // Named as the caller named it, in canonical form; found without regard to case.
  sound::Handle click = sound::Open(u"sounds/./CLICK.WAV");
  ASSERT_NE(click, nullptr);
  EXPECT_TRUE(sound::PlayAsync(click, 0));
  EXPECT_TRUE(sound::PlayAsync(click, 3));
  EXPECT_TRUE(sound::Stop(sound::kScopeProcess));
  EXPECT_TRUE(sound::Close(click));

  const auto record = sound::Recorded();
  ASSERT_EQ(record.size(), 5u);
  // The value is the flags given to PlayAsync or the scope given to Stop, and 0 for opening and
  // closing. A stop concerns the process rather than one sound, so its entry has no path.
  const struct {
    Action action;
    bool namesTheSound;
    uint32_t value;
  } expected[] = {{Action::kOpen, true, 0},
                  {Action::kPlay, true, 0},
                  {Action::kPlay, true, 3},
                  {Action::kStop, false, sound::kScopeProcess},
                  {Action::kClose, true, 0}};
  for (size_t i = 0; i < record.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(record[i].action, expected[i].action);
    EXPECT_EQ(record[i].value, expected[i].value);
    if (expected[i].namesTheSound) {
      // The leading backslash is added, the slashes are turned and the "." is dropped, but the
      // letters stay as the caller wrote them and not as the file is named on disk.
      EXPECT_EQ(platform::Utf16ToUtf8(record[i].path), "\\sounds\\CLICK.WAV");
      EXPECT_EQ(record[i].format, format);
    } else {
      EXPECT_TRUE(record[i].path.empty());
    }
  }
}

TEST_F(SoundService, AClosedHandleAndOtherStopsAreRefusedUnrecorded) {
  root.Write("a.wav", Pcm16Mono(4));
  // Opening one file twice must give two separate handles; the end of the test relies on it,
  // playing the second after the first is closed.
  sound::Handle a = sound::Open(u"\\a.wav");
  sound::Handle b = sound::Open(u"\\a.wav");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  ASSERT_TRUE(sound::Close(a));
  // Drops the two opens and the close, so that the empty record below speaks for the refused calls
  // alone.
  sound::ClearRecorded();

  EXPECT_FALSE(sound::PlayAsync(a, 0));
  EXPECT_FALSE(sound::Close(a));
  EXPECT_FALSE(sound::PlayAsync(nullptr, 0));
  EXPECT_FALSE(sound::Close(nullptr));
  EXPECT_FALSE(sound::Stop(0));
  EXPECT_FALSE(sound::Stop(2));
  EXPECT_FALSE(sound::Stop(sound::kScopeProcess, b));  // only the whole process can be stopped
  EXPECT_TRUE(sound::Recorded().empty());

  EXPECT_TRUE(sound::PlayAsync(b, 0));  // closing one handle left the other open
  EXPECT_TRUE(sound::Close(b));
}

TEST_F(SoundService, FilesThatCannotBeOpenedGiveNoHandleAndSayNothing) {
  root.Write("empty.wav", "");
  // Writing a file beneath it turns folder.wav into a folder, a name that exists but cannot be
  // read as a sound.
  root.Write("folder.wav/inside.wav", Pcm16Mono(4));
  t7test::CapturedDebugOutput output;
  for (const char16_t* path : {u"", u"\\missing.wav", u"\\nowhere\\missing.wav", u"\\empty.wav", u"\\folder.wav"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(path));
    EXPECT_EQ(sound::Open(path), nullptr);
  }
  EXPECT_TRUE(sound::Recorded().empty());
  // An absent or empty file is an ordinary outcome for the caller, so Open returns null without a
  // debug message.
  EXPECT_TRUE(output.Messages().empty()) << output.Text();
}

TEST_F(SoundService, BrokenOrUnplayableWavesAreRefused) {
  const std::string fmt16 = Chunk("fmt ", FormatBody(1, 1, 8000, 16));
  const std::string data = Chunk("data", std::string(8, '\0'));
  // The two parts above joined would make a playable wave of four frames, so a case built on them
  // fails for what it changes. The cuts are chosen by layout: 10 bytes end inside the 12-byte RIFF
  // header, 14 bytes of format leave out the bits field, and 30 bytes end inside the 40-byte
  // extensible body. With no channels the alignment is passed as 2, since the derived one would be
  // 0.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"text", "this is no sound at all"},
      {"RIFF of another kind", "RIFF" + Le32(16) + "AVI " + fmt16 + data},
      {"cut inside the header", Riff(fmt16 + data).substr(0, 10)},
      {"no format", Riff(data)},
      {"samples before the format", Riff(data + fmt16)},
      {"no samples", Riff(fmt16)},
      {"two formats", Riff(fmt16 + fmt16 + data)},
      {"format chunk too short", Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 16).substr(0, 14)) + data)},
      {"format chunk past the end", Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 16), 400))},
      {"other chunk past the end", Riff(fmt16 + Chunk("LIST", "INFO", 4000) + data)},
      {"floating-point samples", Riff(Chunk("fmt ", FormatBody(3, 1, 8000, 32)) + data)},
      {"compressed samples", Riff(Chunk("fmt ", FormatBody(2, 1, 8000, 4)) + data)},
      {"extensible floating point", Riff(Chunk("fmt ", ExtensibleBody(3, 2, 48000, 32)) + data)},
      {"extensible cut short", Riff(Chunk("fmt ", ExtensibleBody(1, 2, 48000, 16).substr(0, 30)) + data)},
      {"no channels", Riff(Chunk("fmt ", FormatBody(1, 0, 8000, 16, 2)) + data)},
      {"nine channels", Riff(Chunk("fmt ", FormatBody(1, 9, 8000, 16)) + data)},
      {"no sample rate", Riff(Chunk("fmt ", FormatBody(1, 1, 0, 16)) + data)},
      {"12-bit samples", Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 12, 2)) + data)},
      {"block alignment that disagrees", Riff(Chunk("fmt ", FormatBody(1, 2, 8000, 16, 2)) + data)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file is overwritten in every round, so an Open must judge the bytes now on disk.
    root.Write("broken.wav", c.bytes);
    EXPECT_EQ(sound::Open(u"\\broken.wav"), nullptr);
  }
  EXPECT_TRUE(sound::Recorded().empty());
}

TEST_F(SoundService, WavesOpenWithTheirFormatAndLength) {
  // The last number of the format is the count of whole frames, data bytes divided by channels
  // times bytes per sample: 18 / (2 * 3) = 3 for the 24-bit stereo case. Where the data chunk
  // claims too much, the 21 bytes present give 21 / 4 = 5 frames and the odd byte is dropped. That
  // overrun is accepted for samples, while the test above has it refused for other chunks.
  const struct {
    const char* what;
    std::string bytes;
    Format format;
  } cases[] = {
      {"8-bit mono",
       Riff(Chunk("fmt ", FormatBody(1, 1, 11025, 8)) + Chunk("data", std::string(5, '\x80'))),
       {1, 11025, 8, 5}},
      {"unknown chunks of odd size skipped with their pad byte",
       Riff(Chunk("fmt ", FormatBody(1, 2, 22050, 16)) + Chunk("LIST", "INFOabc") + Chunk("fact", "\x01") +
            Chunk("data", std::string(12, '\0'))),
       {2, 22050, 16, 3}},
      {"a format chunk longer than the plain one",
       Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 16) + Le16(0)) + Chunk("data", std::string(4, '\0'))),
       {1, 8000, 16, 2}},
      {"extensible PCM",
       Riff(Chunk("fmt ", ExtensibleBody(1, 2, 48000, 24)) + Chunk("data", std::string(18, '\0'))),
       {2, 48000, 24, 3}},
      {"32-bit samples",
       Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 32)) + Chunk("data", std::string(8, '\0'))),
       {1, 8000, 32, 2}},
      {"samples claimed beyond the end: whole frames present",
       Riff(Chunk("fmt ", FormatBody(1, 2, 8000, 16)) + Chunk("data", std::string(21, '\0'), 0xFFFFFFFF)),
       {2, 8000, 16, 5}},
      {"no samples at all", Riff(Chunk("fmt ", FormatBody(1, 1, 8000, 16)) + Chunk("data", "")), {1, 8000, 16, 0}},
      {"a RIFF size that is wrong",
       "RIFF" + Le32(4) + "WAVE" + Chunk("fmt ", FormatBody(1, 1, 8000, 16)) + Chunk("data", std::string(2, '\0')),
       {1, 8000, 16, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before left its open and close in the record, and the check below expects the
    // single open of this round.
    sound::ClearRecorded();
    root.Write("ok.wav", c.bytes);
    sound::Handle handle = sound::Open(u"\\ok.wav");
    ASSERT_NE(handle, nullptr);
    const auto record = sound::Recorded();
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record[0].format, c.format);
    EXPECT_TRUE(sound::Close(handle));
  }
}

TEST_F(SoundService, OpensThroughTheReadRedirect) {
  root.Write("flat/0042.wav", Pcm16Mono(2));
  platform::files::SetReadRedirect([](std::u16string_view path) -> std::optional<std::u16string> {
    // The redirect is asked with the canonical device path and answers with the path to read
    // instead; nullopt means it has no replacement.
    if (path == u"\\sounds\\tap.wav") return u"\\flat\\0042.wav";
    return std::nullopt;
  });
  sound::Handle tap = sound::Open(u"\\sounds\\tap.wav");
  // Removed before the first ASSERT, which could leave the test early with the redirect still in
  // place for the tests that follow.
  platform::files::SetReadRedirect(nullptr);
  ASSERT_NE(tap, nullptr);
  // The record names the file the redirect led to, not the path the caller asked for.
  EXPECT_EQ(platform::Utf16ToUtf8(sound::Recorded().at(0).path), "\\flat\\0042.wav");
  EXPECT_TRUE(sound::Close(tap));
}
