// Tests of the album service's logger: settings from the registry, the records and their forms,
// the log file, zones and the failures of set-up.
#include "DebLogger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>

#include "InstalledLogger.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/CapturedDebugOutput.h"
#include "support/SeededRegistry.h"

namespace {

namespace reg = platform::registry;
using albumtest::TestProgramTitle;

// Creating this key also makes the DebLogger key above it, which is why a test can seed settings
// by creating the zone key first.
const std::u16string kZoneKey = u"SOFTWARE\\Quenro\\DebLogger\\Zone";

std::u16string LogFilePath() { return u"\\DebLogger\\" + TestProgramTitle() + u".log"; }

// The log file as UTF-16 units (its byte-order mark included), or nothing when it is missing.
std::optional<std::u16string> ReadLogFile() {
  // The file holds two bytes per character, low byte first, so the pair FF FE becomes the single
  // unit 0xFEFF. The loop condition drops an odd byte at the end instead of reading past the
  // buffer.
  const auto bytes = platform::files::ReadWholeFile(LogFilePath(), platform::files::kDocumentLimit);
  if (!bytes) return std::nullopt;
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes->size(); i += 2)
    text.push_back(static_cast<char16_t>((*bytes)[i] | ((*bytes)[i + 1] << 8)));
  return text;
}

// Fits only records of severity 0 (the R) without a source file, from a zone that doesn't show
// thread ids. Records end in a bare line feed, while the file's header line ends in a carriage
// return and line feed.
std::u16string Record(const std::u16string& text, const std::u16string& label = u"Photo") {
  return u"[A][R][" + TestProgramTitle() + u"][" + label + u"]" + text + u"\n";
}

// Settings written before the logger's first start (the keys then exist, so no defaults are set).
void SeedSettings(const t7test::SeededRegistry& registry, uint32_t outputType, uint32_t fileMode) {
  reg::Key zones = nullptr;
  // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper: the
  // calling test runs on, with the failure recorded.
  ASSERT_EQ(reg::CreateKey(reg::kLocalMachine, kZoneKey, &zones), reg::kSuccess);
  reg::CloseKey(zones);
  registry.SetDword(reg::kLocalMachine, u"SOFTWARE\\Quenro\\DebLogger", u"OutputType", outputType);
  registry.SetDword(reg::kLocalMachine, u"SOFTWARE\\Quenro\\DebLogger", u"FileMode", fileMode);
}

// The members are destroyed in reverse order, so the logger goes first, while the seeded registry
// and the captured output still exist. TearDown runs before that and clears the global pointer, so
// it never outlives its logger.
class DebLoggerTest : public ::testing::Test {
 protected:
  // Initialize fails without the vendor key, so it has to be there before any test calls Start.
  void SetUp() override { albumtest::SeedVendorKey(); }
  void TearDown() override { g_DebLogger = nullptr; }

  void Seed(uint32_t outputType, uint32_t fileMode) { SeedSettings(m_registry, outputType, fileMode); }

  // A new logger, initialised with zone 73 registered and installed as the process's logger.
  DebLogger& Start() {
    // The old logger is destroyed before the next is built, so a second Start within a test stands
    // for a second run of the program, with the settings and the log file left by the first.
    m_logger.reset();
    m_logger = std::make_unique<DebLogger>();
    EXPECT_TRUE(m_logger->Initialize());
    EXPECT_EQ(m_logger->RegisterZone(73, u"Photo", u".\\PictoriumServiceDllMain", 28), 1);
    g_DebLogger = m_logger.get();
    return *m_logger;
  }

  void Print(const char16_t* text) {
    // Each record takes two calls: the first sets zone, severity, error code, source file and
    // line, the second prints with them. The text goes in as an argument of %s, so a percent sign
    // in it is not read as a format.
    EXPECT_EQ(SetLogContext(73, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(LogPrint(u"%s", text), 1);
  }

  std::u16string Captured() const { return platform::Utf8ToUtf16(m_output.Text()); }

  t7test::SeededRegistry m_registry;
  t7test::CapturedDebugOutput m_output;
  std::unique_ptr<DebLogger> m_logger;
};

TEST_F(DebLoggerTest, FirstStartCreatesTheDefaultSettingsAndTheLoggersZones) {
  Start();
  // The default OutputType of 1 means debug output without a log file, and FileMode 0 starts the
  // file afresh.
  const std::pair<const char16_t*, uint32_t> defaults[] = {
      {u"OutputType", 1}, {u"Severity", 3}, {u"FileMode", 0}, {u"TimeFormat", 0}};
  for (const auto& [name, value] : defaults)
    EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"SOFTWARE\\Quenro\\DebLogger", name), value);
  // The first three zones are registered by the logger itself; Photo comes from Start.
  for (const char16_t* zone : {u"DebLog", u"Win32", u"DefaultZone", u"Photo"})
    EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, kZoneKey + u"\\" + zone, u"OutputEnable"), 1u);
  EXPECT_TRUE(m_output.Contains("DEB_QUENRO_PATH = SOFTWARE\\Quenro\\\n"));
  EXPECT_TRUE(m_output.Contains("Succeed to create subkey Zone of SOFTWARE\\Quenro\\DebLogger\r\n"));
}

// A plain TEST, because the fixture's SetUp would create the very key that has to be missing.
// Error 2 is the Windows code for something not found.
TEST(DebLoggerSetUp, WithoutTheVendorKeyTheLoggerDoesNotStart) {
  t7test::SeededRegistry registry;
  t7test::CapturedDebugOutput output;
  DebLogger logger;
  EXPECT_FALSE(logger.Initialize());
  EXPECT_TRUE(output.Contains("Open registry key SOFTWARE\\Quenro\\ unsuccessfully, Last Error = 0x00000002"));
  EXPECT_TRUE(output.Contains("Create global setting in registry unsuccessfully"));
}

TEST(DebLoggerOutputType, ChoosesTheDebugOutputTheFileOrBoth) {
  for (uint32_t outputType : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(outputType);
    t7test::SeededRegistry registry;
    albumtest::SeedVendorKey();
    SeedSettings(registry, outputType, 0);
    t7test::CapturedDebugOutput output;
    {
      // The inner block ends the logger's life before its file is read. The global pointer is
      // cleared inside the block, while the logger it points to still exists.
      DebLogger logger;
      ASSERT_TRUE(logger.Initialize());
      ASSERT_EQ(logger.RegisterZone(73, u"Photo", u"x", 1), 1);
      g_DebLogger = &logger;
      SetLogContext(73, 0, 0, nullptr, 0);
      LogPrint(u"hello %d", 7);
      g_DebLogger = nullptr;
    }
    const std::u16string record = Record(u"hello 7");
    // Bit 0 selects the debug output and bit 1 the file: 0 gives neither, 1 the debug output, 2
    // the file and 3 both.
    const bool debug = (outputType & 1) != 0;
    const bool file = (outputType & 2) != 0;
    EXPECT_EQ(platform::Utf8ToUtf16(output.Text()).find(record) != std::u16string::npos, debug);
    EXPECT_EQ(platform::files::Exists(u"\\DebLogger"), file);
    const auto content = ReadLogFile();
    // Fatal on a mismatch, because the checks below dereference the content.
    ASSERT_EQ(content.has_value(), file);
    if (!file) continue;
    const std::u16string header = u"][" + TestProgramTitle() + u".exe]\r\n";
    ASSERT_EQ(content->substr(0, 1), u"\xFEFF");
    // The byte-order mark is unit 0 and "[hh:mm:ss" fills units 1 to 9, so the "][" that follows
    // the time stands at 10.
    EXPECT_EQ(content->find(header), 10u) << platform::Utf16ToUtf8(*content);
    EXPECT_EQ(content->substr(content->size() - record.size()), record);
    // The exact length shows that nothing lies between the header line and the record, or after
    // it.
    EXPECT_EQ(content->size(), 10 + header.size() + record.size());
    EXPECT_EQ(std::filesystem::status(platform::files::HostPath(LogFilePath())).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "the user's private data";
    // The header line ("[hh:mm:ss]" first) goes to the debug output too, whatever bit 0 says.
    EXPECT_TRUE(output.Contains(platform::Utf16ToUtf8(header)));
  }
}

TEST_F(DebLoggerTest, FileModeOneAppendsAfterTheRecordsAndModeZeroStartsAfresh) {
  Seed(2, 1);
  Start();
  Print(u"first");
  Start();
  Print(u"second");
  auto content = ReadLogFile();
  ASSERT_TRUE(content);
  // The search starts at 1 to pass the leading mark: a start that appends must not write a second
  // mark in the middle of the file.
  EXPECT_EQ(content->find(u'\xFEFF', 1), std::u16string::npos);
  const size_t first = content->find(Record(u"first"));
  const size_t second = content->find(Record(u"second"));
  ASSERT_NE(first, std::u16string::npos);
  ASSERT_NE(second, std::u16string::npos);
  // The last header has to lie between the two records, so the second start wrote its own header
  // after the first run's text.
  EXPECT_LT(first, content->rfind(u".exe]\r\n"));
  EXPECT_LT(content->rfind(u".exe]\r\n"), second);

  m_registry.SetDword(reg::kLocalMachine, u"SOFTWARE\\Quenro\\DebLogger", u"FileMode", 0);
  Start();
  Print(u"third");
  content = ReadLogFile();
  ASSERT_TRUE(content);
  EXPECT_EQ(content->find(Record(u"first")), std::u16string::npos);
  EXPECT_EQ(content->substr(content->size() - Record(u"third").size()), Record(u"third"));
  // The first and the last match coincide, so the earlier runs' headers went with their records.
  EXPECT_EQ(content->find(u".exe]\r\n"), content->rfind(u".exe]\r\n"));
}

TEST_F(DebLoggerTest, ProgramSettingsOverrideTheGlobalOnes) {
  Seed(1, 0);
  // The value under the program's title (0, no output) must win over the global OutputType of 1
  // seeded above.
  m_registry.SetDword(reg::kLocalMachine, u"SOFTWARE\\Quenro\\DebLogger\\" + TestProgramTitle(), u"OutputType", 0);
  Start();
  Print(u"silent");
  EXPECT_EQ(Captured().find(u"silent"), std::u16string::npos);
}

TEST(DebLoggerTitle, NameUpToItsLastDotAndLongNamesShortenedWithTheirSum) {
  // Titles of up to eight characters stay whole. A longer one keeps six and gains the low byte of
  // the sum of all its characters in hex: "album_tests" sums to 1187, or 0x4A3, giving "album_A3",
  // and "PictoriumViewer" to 1582, or 0x62E, giving "Pictor2E". A dot in a directory name doesn't
  // count.
  const struct {
    const char16_t* path;
    const char16_t* title;
  } cases[] = {
      {u"\\windows\\Pictures.exe", u"Pictures"},
      {u"\\windows\\album_tests", u"album_A3"},
      {u"\\windows\\PictoriumViewer.exe", u"Pictor2E"},
      {u"\\windows\\a.b.c", u"a.b"},
      {u"\\my.tools\\probe", u"probe"},
      {u"probe", u"probe"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DebLogger::ProgramTitle(c.path), c.title) << platform::Utf16ToUtf8(c.path);
  EXPECT_EQ(DebLogger::GetExeFileTitle(), TestProgramTitle());
}

TEST_F(DebLoggerTest, RecordFormsBySourceFileAndThreadIdWithTheSeverityLetters) {
  Seed(1, 0);
  // Written before the zone is registered, so that registration finds it. With 3 in place of the
  // default 1, the zone's records carry the thread id.
  m_registry.SetDword(reg::kLocalMachine, kZoneKey + u"\\Threaded", u"OutputEnable", 3);
  DebLogger& logger = Start();
  ASSERT_EQ(logger.RegisterZone(40, u"Threaded", u"x", 1), 1);
  const std::u16string thread = platform::FormatString(u"%u", platform::CurrentThreadId());
  const std::u16string title = TestProgramTitle();
  // Severities 0 to 4 give the letters R, I, W, E and F. A source file adds its name without
  // directories, then the line: "..\src\Album" with 42 becomes "Album#42;".
  const struct {
    uint32_t zone;
    uint32_t severity;
    const char16_t* file;
    std::u16string expected;
  } cases[] = {
      {73, 0, nullptr, u"[A][R][" + title + u"][Photo]text\n"},
      {73, 1, u"..\\src\\Album", u"[A][I][" + title + u"][Photo]Album#42;text\n"},
      {40, 2, nullptr, u"[A][W][" + title + u"][Threaded][" + thread + u"]text\n"},
      {40, 3, u"Album", u"[A][E][" + title + u"][Threaded][" + thread + u"]Album#42;text\n"},
      {73, 4, nullptr, u"[A][F][" + title + u"][Photo]text\n"},
  };
  for (const auto& c : cases) {
    m_output.Clear();
    EXPECT_EQ(SetLogContext(c.zone, c.severity, 0, c.file, 42), 1);
    EXPECT_EQ(LogPrint(u"text"), 1);
    EXPECT_EQ(Captured(), c.expected);
  }
}

TEST_F(DebLoggerTest, ZonesOutsideTheTableOrSeveritiesAboveFourRecordNothingAndReleaseTheLock) {
  Start();
  m_output.Clear();
  // 128 is the first zone past the table and 5 the first severity past the letters; the last pair
  // is out of range in both.
  for (auto [zone, severity] : {std::pair{128u, 0u}, std::pair{73u, 5u}, std::pair{0xFFFFFFFFu, 0xFFFFFFFFu}}) {
    SetLogContext(zone, severity, 0, nullptr, 0);
    LogPrint(u"dropped");
  }
  EXPECT_EQ(Captured(), u"");
  // Printing from a second thread shows that the lock is free. The same thread could not show it,
  // since a lock that its holder may take again would let it through.
  auto other = std::async(std::launch::async, [this] { Print(u"from another thread"); });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(Captured(), Record(u"from another thread"));
}

TEST_F(DebLoggerTest, ErrorCodeRecordsCarryTheSystemTextInsteadOfTheirFormat) {
  Start();
  m_output.Clear();
  // The third argument is an error code: when it is not zero, the system's text for it replaces
  // the format and its arguments.
  SetLogContext(73, 0, 5, nullptr, 0);
  LogPrint(u"ignored %d", 1);
  EXPECT_EQ(Captured(), Record(platform::files::ErrorText(5)));
  // Without this, the comparison above would also pass if both texts were empty.
  EXPECT_FALSE(platform::files::ErrorText(5).empty());
}

TEST_F(DebLoggerTest, MessagesAreCutAt1024Characters) {
  Start();
  m_output.Clear();
  const std::u16string longText(2000, u'x');
  Print(longText.c_str());
  // The limit applies to the message alone: the prefix comes on top, and the line feed still
  // follows the cut text.
  EXPECT_EQ(Captured(), Record(longText.substr(0, 1024)));
}

TEST_F(DebLoggerTest, ZoneNamesShowCutToEightAndAreKeptCutTo31) {
  DebLogger& logger = Start();
  ASSERT_EQ(logger.RegisterZone(113, u"ScreenOffController", u"x", 1), 1);
  const std::u16string longName = u"abcdefghijklmnopqrstuvwxyz0123456789";
  ASSERT_EQ(logger.RegisterZone(100, longName.c_str(), u"x", 1), 1);
  m_output.Clear();
  SetLogContext(113, 0, 0, nullptr, 0);
  LogPrint(u"on");
  EXPECT_EQ(Captured(), Record(u"on", u"ScreenOf"));
  // Taking a used number again is refused, and the message quotes the stored name: 31 of its 36
  // characters, against the eight that a record shows.
  EXPECT_EQ(logger.RegisterZone(100, u"again", u"src", 2), 0);
  EXPECT_TRUE(m_output.Contains("[src#2][100][again]DebLog SourcID 100 already registered with name " +
                                platform::Utf16ToUtf8(longName.substr(0, 31)) + "\n"));
}

TEST_F(DebLoggerTest, FailedRegistrationsSayWhyAndKeepTheFirstName) {
  DebLogger& logger = Start();
  m_output.Clear();
  EXPECT_EQ(logger.RegisterZone(128, u"Big", u"src", 10), 0);
  EXPECT_EQ(logger.RegisterZone(73, u"Other", u"src", 11), 0);
  EXPECT_EQ(logger.RegisterZone(5, nullptr, u"src", 12), 0);
  // Each refusal reads [source#line][zone][name] and then the reason, with the caller's own source
  // and line; a null name prints as (null).
  EXPECT_EQ(Captured(), u"[src#10][128][Big]DebLog ZONEID exceed MAX_ZONE_ID\n"
                        u"[src#11][73][Other]DebLog SourcID 73 already registered with name Photo\n"
                        u"[src#12][5][(null)]Zonename or Filename is NULL\n");
  m_output.Clear();
  Print(u"still");
  EXPECT_EQ(Captured(), Record(u"still"));
}

TEST_F(DebLoggerTest, WithoutTheZoneKeyInitialisationFailsAtTheFirstZoneAndNothingIsLogged) {
  Start();
  m_logger.reset();
  g_DebLogger = nullptr;
  // Only the Zone key goes. The DebLogger key above it stays, so Initialize finds settings in
  // place and does not create the zones' key again.
  ASSERT_EQ(reg::DeleteKey(reg::kLocalMachine, kZoneKey), reg::kSuccess);
  m_output.Clear();
  DebLogger logger;
  EXPECT_FALSE(logger.Initialize());
  EXPECT_TRUE(m_output.Contains("Failed to open registry key SOFTWARE\\Quenro\\DebLogger\\Zone, Last Error = 0x00000002"));
  EXPECT_TRUE(m_output.Contains("[..\\DebLog\\DebLogger#663][1][DebLog]Create zone setting unsuccessfully\n"));
  EXPECT_TRUE(m_output.Contains("Create zone setting for DebLog unsuccessfully\n"));

  // The process's logger stays null: every call does nothing, registrations say so.
  m_output.Clear();
  // The logger above is a local that was never installed, so these free functions still find a
  // null pointer.
  EXPECT_EQ(SetLogContext(73, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(LogPrint(u"lost"), 0);
  EXPECT_EQ(RegisterZone(73, u"Photo", u".\\PictoriumServiceDllMain", 28), 0);
  EXPECT_EQ(Captured(), u"[.\\PictoriumServiceDllMain#28][73][Photo]Initialize DebLog Failed ! \r\n");
}

// The process's logger takes its record from the memory its user gives (the album's counted memory),
// and gives it back there.
TEST(DebLoggerRecord, ComesFromAndGoesBackToTheMemoryItsUserGives) {
  // Static, so that the lambdas below can count without a capture and still convert to plain
  // function pointers. They are zeroed separately because a repeated run in one process would keep
  // the old counts.
  static int allocated, released;
  allocated = released = 0;
  DebLogger::SetRecordMemory([](size_t size) { return ++allocated, std::malloc(size); },
                             [](void* block) { ++released, std::free(block); });
  DebLogger* record = DebLogger::NewRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(allocated, 1);
  DebLogger::DeleteRecord(record);
  EXPECT_EQ(released, 1);
  // Null puts malloc and free back. It comes after DeleteRecord, so the record returns to the
  // functions that gave its block.
  DebLogger::SetRecordMemory(nullptr, nullptr);
  DebLogger::DeleteRecord(DebLogger::NewRecord());
  EXPECT_EQ(allocated + released, 2) << "malloc and free again";
}

// The sample device's registry holds the vendor key a device has, so the album's logger starts there
// (on a device without it, the service traced "Initialize DebLog Failed !").
TEST(DebLoggerOnTheSampleDevice, StartsWithTheSampleDevicesRegistry) {
  t7test::SeededRegistry registry;
  std::ifstream shipped(T7_SAMPLES_ROOT "/registry.reg", std::ios::binary);
  ASSERT_TRUE(shipped);
  std::ostringstream text;
  text << shipped.rdbuf();
  // The shipped file is written into the seeded root before Reload, and the logger starts only
  // after both. This test seeds no vendor key itself, so the key has to come from that file.
  registry.Root().Write("registry.reg", text.str());
  reg::Reload();
  t7test::CapturedDebugOutput output;
  DebLogger logger;
  EXPECT_TRUE(logger.Initialize()) << output.Text();
  EXPECT_EQ(logger.RegisterZone(73, u"Photo", u".\\PictoriumServiceDllMain", 28), 1);
}

}  // namespace
