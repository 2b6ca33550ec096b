// Tests of the registry: typed values and the rules of a query, handles and result codes, keys and
// names without regard to case, the REGEDIT4 file (round trips, a hand-written file, a malformed
// one, one that is no regular file, too large or a link out of the root), writes that fail (answered
// as failures, the change kept in this process), a file that could not be read (never written over,
// every change refused and told), the private file and its lock, and change watches in this process
// and across processes.
#include "platform/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "support/CapturedDebugOutput.h"
#include "support/HookedReports.h"
#include "support/PeakMemory.h"
#include "support/Sanitizers.h"
#include "support/SeededRegistry.h"

namespace reg = platform::registry;

namespace {

// Copies the units as they lie in memory, two bytes each in the host's byte order, and adds no
// terminating null: Bytes(u"xy") is 4 bytes. Text below adds the null. An empty view skips the
// memcpy, since the pointers of an empty view and an empty vector may be null, and memcpy must not
// be given null even for a length of zero.
std::vector<uint8_t> Bytes(std::u16string_view units) {
  std::vector<uint8_t> bytes(units.size() * 2);
  if (!units.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
  return bytes;
}

// The overload for a dword's data: four bytes in the host's order, to compare with what a query
// hands back. A call such as Bytes(2u) lands here, while a u"" literal goes to the overload above.
std::vector<uint8_t> Bytes(uint32_t number) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &number, 4);
  return bytes;
}

// A string's data as the phone keeps it: the units and their terminating null.
std::vector<uint8_t> Text(std::u16string_view text) { return Bytes(std::u16string(text) + u'\0'); }

// The outcome of Query. When the size query fails, `type` is 0 and `data` is empty, so a test has
// to look at `result` before it draws anything from the other two.
struct Read {
  long result;
  uint32_t type;
  std::vector<uint8_t> data;
};

// A value's type and data, read the way callers do: size first, then the data.
Read Query(reg::Key key, std::u16string_view name) {
  // The first call has a null buffer and only learns the size, and its failure is returned as it
  // is, which is how the tests see codes such as kInvalidHandle or kKeyDeleted. `data` keeps the
  // size of that first answer and is not cut down after the second call.
  uint32_t type = 0, size = 0;
  long result = reg::QueryValue(key, name, &type, nullptr, &size);
  if (result != reg::kSuccess) return {result, 0, {}};
  // A value without data gives a size of 0 and an empty vector, whose data() may be null. The
  // second call may then be a size query too, and it still succeeds with the right type and no
  // bytes.
  std::vector<uint8_t> data(size);
  result = reg::QueryValue(key, name, &type, data.data(), &size);
  return {result, type, data};
}

// A key made for a test and closed after it.
struct ScopedKey {
  // EXPECT is used because the fatal ASSERT macros return from the function they stand in and
  // can't be used in a constructor. When the creation fails, the test goes on and its later calls
  // show the failure as well. A key that exists already is opened instead of made, so the tests
  // also use this to reach keys that a file brought in.
  explicit ScopedKey(std::u16string_view path, reg::Key root = reg::kLocalMachine) {
    EXPECT_EQ(reg::CreateKey(root, path, &key), reg::kSuccess);
  }
  // The result is ignored on purpose: tests delete keys while such a handle is still open, and
  // closing has to be possible then whatever it answers.
  ~ScopedKey() { reg::CloseKey(key); }
  reg::Key key = nullptr;
};

// A watch removed at the end of the test.
struct ScopedWatch {
  // The watch has to end before whatever its callback uses. Declare it after the CallCounter it
  // reports to, so that it is destroyed first: Unwatch then runs while the counter still exists.
  ScopedWatch(reg::Key root, std::u16string_view path, std::optional<std::u16string> value, reg::WatchCallback callback)
      : id(reg::Watch(root, path, std::move(value), std::move(callback))) {}
  ~ScopedWatch() { reg::Unwatch(id); }
  uint32_t id;
};

// Counts the calls of a watch callback and lets the test wait for them.
class CallCounter {
 public:
  // The callback holds a plain pointer to this counter, so the watch must be removed before the
  // counter goes. Count and thread id are changed under the lock, because a change by another
  // process is reported on another thread than the test's.
  reg::WatchCallback Callback() {
    return [this] {
      std::lock_guard<std::mutex> guard(m_lock);
      ++m_count;
      m_thread = std::this_thread::get_id();
      m_changed.notify_all();
    };
  }
  int Count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
  }
  // The thread of the latest call. Before the first call it is a default id, which equals the id
  // of no running thread.
  std::thread::id Thread() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_thread;
  }
  // False when the calls did not come (the bound only keeps a broken build from hanging).
  bool WaitFor(int count) {
    // The count is checked before waiting, so calls that came earlier are not missed. More calls
    // than asked for also end the wait, which is why a test that wants an exact number checks
    // Count afterwards.
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_count >= count; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_count = 0;
  std::thread::id m_thread;
};

// A child process, forked at once, that waits for Go, runs `body` and exits with 0 when it
// returned true. It is forked before the test starts any thread.
class ChildProcess {
 public:
  // The child starts with a copy of the parent's memory as it is at this point, including the
  // device root that the fixture has set, and stops at the pipe until Go. Fork copies the calling
  // thread alone, so a lock held by another thread would stay locked in the child for good. That
  // is why an object of this class comes first in its test.
  explicit ChildProcess(const std::function<bool()>& body) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid == 0) {
      // The child drops its own copy of the write end. If it kept it, the read below would not end
      // when the parent closes the pipe without a Go, and the child would wait for ever.
      close(fds[1]);
      char go;
      // One byte means Go. When the parent closes the pipe without writing, read returns 0, the
      // body is skipped and the child exits with 1.
      const bool ok = read(fds[0], &go, 1) == 1 && body();
      // _exit runs no destructors and no exit handlers, so the child's copies of the fixture and
      // of the test framework's state do nothing on its way out. What they would clean up still
      // belongs to the parent.
      _exit(ok ? 0 : 1);
    }
    close(fds[0]);
    m_go = fds[1];
  }
  // The order matters: closing the pipe first releases a child that was never told to go, and only
  // then can waitpid come back. With the two swapped, a test that ends early would hang here.
  ~ChildProcess() {
    if (m_go >= 0) close(m_go);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  void Go() {
    (void)!write(m_go, "g", 1);
    // Closing marks the pipe as used, so the destructor does not close the same descriptor a
    // second time, which might by then belong to something else. Go is meant to be called once.
    close(m_go);
    m_go = -1;
  }
  // Gives the child's exit code, or -1 when a signal ended it, so a crash is not taken for the
  // body's answer. The pid is cleared so that the destructor does not wait for a child that has
  // already been reaped. Call it after Go, because the child does not exit before the pipe speaks
  // or closes.
  int Wait() {
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t m_pid = -1;
  int m_go = -1;
};

class Registry : public ::testing::Test {
 protected:
  // Google Test makes a new fixture object for each test, so each one starts with a registry
  // object of its own. Tests reach the folder that holds registry.reg through Root().
  t7test::SeededRegistry registry;
};

// What the registry reported of the changes its file did not take while it lives (the hook it
// replaced comes back after).
class UnwrittenLog : public t7test::HookedReports<std::string, reg::UnwrittenReport> {
 public:
  // The base class is given the function that installs a hook and the hook to install. Take hands
  // over the reports gathered so far.
  UnwrittenLog() : HookedReports(&reg::SetUnwrittenReport, &Record) {}

 private:
  // Reports arrive as UTF-16 and are kept as UTF-8, so that they can be compared directly with
  // host paths and narrow literals.
  static void Record(std::u16string_view what) { Add(platform::Utf16ToUtf8(what)); }
};

// 7-bit text in units of `unitBytes` bytes (2 for UTF-16, 4 for UTF-32) of either byte order, with
// its byte-order mark or without.
std::string Encoded(const std::string& ascii, size_t unitBytes, bool bigEndian, bool marked) {
  // Writes one code unit byte by byte, lowest byte first, to index i or to its mirror. For 'A'
  // (0x41) in two bytes of big-endian order, i = 0 puts 41 at index 1 and i = 1 puts 00 at index
  // 0, giving 00 41. The mark 0xFEFF goes the same way, so it comes out as FE FF or FF FE to
  // match.
  const auto unit = [&](char32_t c) {
    std::string bytes(unitBytes, '\0');
    for (size_t i = 0; i < unitBytes; ++i) bytes[bigEndian ? unitBytes - 1 - i : i] = static_cast<char>(c >> (8 * i));
    return bytes;
  };
  std::string text = marked ? unit(0xFEFF) : std::string();
  // The step through unsigned char keeps a byte above 0x7F from turning into a huge code unit
  // where char is signed.
  for (char c : ascii) text += unit(static_cast<unsigned char>(c));
  return text;
}

// The text with each LF turned into `end`.
std::string WithLineEnds(const std::string& text, const std::string& end) {
  // The text passed in has to use LF alone: a CR LF in it would come out as CR CR LF when `end` is
  // CR LF.
  std::string out;
  for (char c : text) out += c == '\n' ? end : std::string(1, c);
  return out;
}

// Text(u"abc") is three units and a null, so 8 bytes, the number that the queries below have to
// report. Sizes count bytes, not characters.
TEST_F(Registry, QueryFollowsThePhonesSizeRules) {
  ScopedKey k(u"Software\\Quenro\\Orvanta");
  const auto abc = Text(u"abc");
  ASSERT_EQ(reg::SetValue(k.key, u"Name", reg::kString, abc.data(), 8), reg::kSuccess);

  uint32_t type = 0, size = 0;
  EXPECT_EQ(reg::QueryValue(k.key, u"Name", &type, nullptr, &size), reg::kSuccess);  // size only
  EXPECT_EQ(type, uint32_t{reg::kString});
  EXPECT_EQ(size, 8u);
  type = 0;
  EXPECT_EQ(reg::QueryValue(k.key, u"Name", &type, nullptr, nullptr), reg::kSuccess);  // type only
  EXPECT_EQ(type, uint32_t{reg::kString});

  // The filler bytes show that a buffer that is too small is left untouched rather than partly
  // filled. The call still puts the needed 8 into `size`, and the next query relies on that: it
  // passes `size` on without setting it again.
  std::vector<uint8_t> small(4, 0xCC);
  size = 4;
  EXPECT_EQ(reg::QueryValue(k.key, u"Name", &type, small.data(), &size), reg::kMoreData);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(small, std::vector<uint8_t>(4, 0xCC));
  std::vector<uint8_t> exact(8);
  EXPECT_EQ(reg::QueryValue(k.key, u"Name", &type, exact.data(), &size), reg::kSuccess);
  EXPECT_EQ(exact, abc);
  // A buffer without a size is refused, since there is no telling how much it holds. A null size
  // is accepted only together with a null buffer, as in the type-only query above.
  EXPECT_EQ(reg::QueryValue(k.key, u"Name", &type, exact.data(), nullptr), reg::kInvalidParameter);

  // The default value has the empty name; a string kept without terminator comes back without one.
  ASSERT_EQ(reg::SetValue(k.key, u"", reg::kString, u"xy", 4), reg::kSuccess);
  EXPECT_EQ(Query(k.key, u"").data, Bytes(u"xy"));
  EXPECT_EQ(reg::ReadString(reg::kLocalMachine, u"Software\\Quenro\\Orvanta", u""), u"xy");

  // The convenience readers take only their own type.
  registry.SetDword(reg::kLocalMachine, u"Software\\Quenro\\Orvanta", u"BinaryT7", 1);
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software\\Quenro\\Orvanta", u"BinaryT7"), 1u);
  EXPECT_EQ(reg::ReadString(reg::kLocalMachine, u"Software\\Quenro\\Orvanta", u"BinaryT7"), std::nullopt);
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software\\Quenro\\Orvanta", u"Name"), std::nullopt);
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software\\Missing", u"BinaryT7"), std::nullopt);
  // SetValue does not check that a dword has four bytes: it stores these two with the type given.
  // ReadDword is the stricter one and answers nothing for them, as it does for a value of another
  // type.
  const uint16_t shortDword = 1;
  ASSERT_EQ(reg::SetValue(k.key, u"Short", reg::kDword, &shortDword, 2), reg::kSuccess);
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software\\Quenro\\Orvanta", u"Short"), std::nullopt);
}

TEST_F(Registry, HandlesAndMissingThingsGiveTheirCodes) {
  // A non-null start value shows that a failed OpenKey clears the caller's handle instead of
  // leaving an old one in it.
  reg::Key key = reinterpret_cast<reg::Key>(0x1234);
  EXPECT_EQ(reg::OpenKey(reg::kLocalMachine, u"Software\\Missing", &key), reg::kFileNotFound);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(reg::OpenKey(reg::kLocalMachine, u"x", nullptr), reg::kInvalidParameter);

  ScopedKey k(u"Software\\A\\B");
  EXPECT_EQ(Query(k.key, u"Missing").result, reg::kFileNotFound);
  EXPECT_EQ(reg::DeleteValue(k.key, u"Missing"), reg::kFileNotFound);
  EXPECT_EQ(Query(nullptr, u"x").result, reg::kInvalidHandle);
  EXPECT_EQ(reg::CloseKey(nullptr), reg::kInvalidHandle);
  EXPECT_EQ(reg::CloseKey(reg::kLocalMachine), reg::kSuccess);  // roots stay usable
  EXPECT_EQ(reg::OpenKey(reg::kLocalMachine, u"Software", &key), reg::kSuccess);
  EXPECT_EQ(reg::CloseKey(key), reg::kSuccess);
  // A closed handle is recognised as such: a second close and a query through it both answer
  // kInvalidHandle.
  EXPECT_EQ(reg::CloseKey(key), reg::kInvalidHandle);
  EXPECT_EQ(Query(key, u"x").result, reg::kInvalidHandle);

  // Bad input is refused, not stored.
  const uint32_t one = 1;
  // A null pointer with a length above zero is an error. Together with a length of zero it would
  // describe an empty value.
  EXPECT_EQ(reg::SetValue(k.key, u"x", reg::kBinary, nullptr, 4), reg::kInvalidParameter);
  // In the file a name stands within a single line, so a name with a CR or LF is refused for
  // values and keys alike. Data may hold line breaks, as the "Lines" value of the round-trip test
  // does.
  EXPECT_EQ(reg::SetValue(k.key, u"line\nbreak", reg::kDword, &one, 4), reg::kInvalidParameter);
  EXPECT_EQ(reg::CreateKey(reg::kLocalMachine, u"Software\\a\rb", &key), reg::kInvalidParameter);
  // An empty path and a lone backslash both name the root itself, which can't be deleted.
  EXPECT_EQ(reg::DeleteKey(reg::kLocalMachine, u""), reg::kInvalidParameter);
  EXPECT_EQ(reg::DeleteKey(reg::kLocalMachine, u"\\"), reg::kInvalidParameter);
  EXPECT_EQ(reg::DeleteKey(reg::kLocalMachine, u"Software\\Missing"), reg::kFileNotFound);

  // A key deleted under an open handle.
  ASSERT_EQ(reg::SetValue(k.key, u"v", reg::kDword, &one, 4), reg::kSuccess);
  // Deleting A takes its subkey B along. The handle still open on B then answers kKeyDeleted,
  // which differs from kInvalidHandle for a closed handle and from the kFileNotFound that a new
  // OpenKey gets for the same path. The parent Software stays.
  EXPECT_EQ(reg::DeleteKey(reg::kLocalMachine, u"Software\\A"), reg::kSuccess);
  EXPECT_EQ(Query(k.key, u"v").result, reg::kKeyDeleted);
  EXPECT_EQ(reg::SetValue(k.key, u"v", reg::kDword, &one, 4), reg::kKeyDeleted);
  EXPECT_EQ(reg::OpenKey(reg::kLocalMachine, u"Software\\A\\B", &key), reg::kFileNotFound);
  EXPECT_EQ(reg::OpenKey(reg::kLocalMachine, u"Software", &key), reg::kSuccess);
  reg::CloseKey(key);
}

TEST_F(Registry, EnumerationListsKeysAndValuesInNameOrder) {
  // The loop's body is only a declaration, so each key is made and its handle closed within one
  // pass. "Items\\c\\deeper" makes c on the way, and the listing below has to show c once and
  // leave out `deeper`, which is not a direct subkey.
  for (const char16_t* name : {u"Items\\b", u"Items\\A", u"Items\\c\\deeper"}) ScopedKey make(name);
  ScopedKey items(u"Items");
  std::vector<std::u16string> keys;
  std::u16string name;
  // Enumeration goes by index from 0 until a call no longer succeeds. With three subkeys the
  // indexes 0 to 2 give names and 3 gives kNoMoreItems.
  for (uint32_t i = 0; reg::EnumKey(items.key, i, &name) == reg::kSuccess; ++i) keys.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"A", u"b", u"c"}));
  EXPECT_EQ(reg::EnumKey(items.key, 3, &name), reg::kNoMoreItems);

  const uint32_t one = 1;
  // The values are set out of order to show that the listing sorts them without regard to case. By
  // plain character codes "Enabled" would come before "dll", but "dll" is expected first. The
  // empty name of the default value precedes them all.
  for (const char16_t* value : {u"Order", u"", u"dll"}) reg::SetValue(items.key, value, reg::kDword, &one, 4);
  reg::SetValue(items.key, u"Enabled", reg::kBinary, &one, 1);
  std::vector<std::u16string> values;
  uint32_t type = 0;
  for (uint32_t i = 0; reg::EnumValue(items.key, i, &name, &type) == reg::kSuccess; ++i) values.push_back(name);
  EXPECT_EQ(values, (std::vector<std::u16string>{u"", u"dll", u"Enabled", u"Order"}));
  EXPECT_EQ(reg::EnumValue(items.key, 1, &name, &type), reg::kSuccess);
  EXPECT_EQ(type, uint32_t{reg::kDword});
  EXPECT_EQ(reg::EnumValue(items.key, 4, &name), reg::kNoMoreItems);
  EXPECT_EQ(reg::EnumKey(items.key, 0, nullptr), reg::kInvalidParameter);
}

TEST_F(Registry, KeysAndValueNamesIgnoreCase) {
  bool created = false;
  ScopedKey first(u"\\Software\\Quenro\\Ünïcode");
  reg::Key again = nullptr;
  // CreateKey on a key that exists opens it and sets `created` to false. The two spellings differ
  // in their accented letters too, so ignoring case has to cover more than ASCII.
  ASSERT_EQ(reg::CreateKey(reg::kLocalMachine, u"SOFTWARE\\quenro\\üNÏCODE", &again, &created), reg::kSuccess);
  EXPECT_FALSE(created);
  const uint32_t one = 1, two = 2;
  // Both handles lead to one key, so the second write changes the data to 2 and adds no second
  // value. The spelling of the first write stays, which the enumeration below confirms.
  reg::SetValue(first.key, u"IsWM6.5", reg::kDword, &one, 4);
  reg::SetValue(again, u"ISWM6.5", reg::kDword, &two, 4);  // the same value
  reg::CloseKey(again);

  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"software\\QUENRO\\ünïcode", u"iswm6.5"), 2u);
  std::u16string name;
  EXPECT_EQ(reg::EnumValue(first.key, 0, &name), reg::kSuccess);
  EXPECT_EQ(name, u"IsWM6.5");  // the name as first written
  EXPECT_EQ(reg::EnumValue(first.key, 1, &name), reg::kNoMoreItems);
  ScopedKey quenro(u"software\\QUENRO");
  EXPECT_EQ(reg::EnumKey(quenro.key, 0, &name), reg::kSuccess);
  EXPECT_EQ(name, u"Ünïcode");
  // Opening below an open key.
  reg::Key below = nullptr;
  EXPECT_EQ(reg::OpenKey(quenro.key, u"ÜNÏCODE", &below), reg::kSuccess);
  EXPECT_EQ(Query(below, u"IsWm6.5").data, Bytes(2u));
  reg::CloseKey(below);
}

TEST_F(Registry, TypedValuesSurviveTheFile) {
  struct Case {
    std::u16string name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  // Two hundred bytes of changing content: i * 7 is cut to eight bits, so i = 37 gives 259 and is
  // stored as 3. A byte lost or moved on the way through the file would show.
  std::vector<uint8_t> longBinary(200);
  for (size_t i = 0; i < longBinary.size(); ++i) longBinary[i] = static_cast<uint8_t>(i * 7);
  const std::vector<Case> cases = {
      {u"Count", reg::kDword, Bytes(0xDEADBEEFu)},
      {u"", reg::kString, Text(u"the default")},
      {u"Path", reg::kString, Text(u"\\windows\\\"quoted\" ünï 中文 😀")},
      {u"Empty", reg::kString, Text(u"")},
      {u"Lines", reg::kString, Text(u"one\r\ntwo")},
      {u"Unterminated", reg::kString, Bytes(u"abc")},
      {u"Inner null", reg::kString, Bytes(std::u16string_view(u"a\0b\0", 4))},
      {u"Expand", reg::kExpandString, Text(u"%windir%\\fonts")},
      {u"Multi", reg::kMultiString, Bytes(std::u16string_view(u"one\0two\0\0", 9))},
      {u"Blob", reg::kBinary, longBinary},
      {u"Nothing", reg::kBinary, {}},
      {u"Two-byte dword", reg::kDword, {1, 2}},
      {u"None type", reg::kNone, {9, 8, 7}},
      {u"Odd type", 0x2A, {1}},
      {u"Name \"with\" \\ ünï", reg::kDword, Bytes(5u)},
      // What the text form can't hold as it stands.
      {u"Odd bytes", reg::kString, {'a', 0, 'b'}},
      {u"Odd multi", reg::kMultiString, {'a', 0, 0, 0, 0}},
      {u"Ends in LF", reg::kString, Bytes(u"abc\n")},
      {u"Ends in CR", reg::kExpandString, Bytes(u"x\r")},
      {u"Lone halves", reg::kString, Text(u"a\xD800" u"b\xDFFF" u"c\xDBFF")},
      {u"Name \xD800", reg::kDword, Bytes(1u)},
      {u"Name \xD801", reg::kDword, Bytes(2u)},
      {u"Name \xDC00 \U0001F600", reg::kBinary, {3}},
  };
  {
    // The inner block closes this handle before the reload. An assertion on each write makes sure
    // that what is compared later really was stored.
    ScopedKey k(u"Software\\Round Trip");
    for (const auto& c : cases)
      ASSERT_EQ(reg::SetValue(k.key, c.name, c.type, c.data.data(), static_cast<uint32_t>(c.data.size())),
                reg::kSuccess);
  }
  registry.SetDword(reg::kUsers, u"Default\\Empty key sibling", u"x", 1);
  { ScopedKey empty(u"Empty key", reg::kCurrentUser); }
  // A lone half of a surrogate pair has no UTF-8 form. If both names were written with the same
  // replacement character, they would become one key after the reload and one of the numbers 3 and
  // 4 would be lost. The two values named "Name \xD800" and "Name \xD801" check the same for value
  // names.
  registry.SetDword(reg::kCurrentUser, u"Half \xDC01 key", u"y", 3);
  registry.SetDword(reg::kCurrentUser, u"Half \xDC02 key", u"y", 4);

  // From here on the values come from the file, so each comparison below covers both the writing
  // and the reading of its type.
  reg::Reload();
  ScopedKey k(u"SOFTWARE\\round trip");
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.name));
    const Read read = Query(k.key, c.name);
    EXPECT_EQ(read.result, reg::kSuccess);
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.data, c.data);
  }
  reg::Key empty = nullptr;
  EXPECT_EQ(reg::OpenKey(reg::kCurrentUser, u"Empty key", &empty), reg::kSuccess);
  reg::CloseKey(empty);
  EXPECT_EQ(reg::ReadDword(reg::kUsers, u"Default\\Empty key sibling", u"x"), 1u);
  EXPECT_EQ(reg::ReadDword(reg::kCurrentUser, u"Half \xDC01 key", u"y"), 3u);
  EXPECT_EQ(reg::ReadDword(reg::kCurrentUser, u"Half \xDC02 key", u"y"), 4u);

  // The file is plain REGEDIT4 text that a person can read.
  const std::string text = registry.Root().Read("registry.reg");
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  // The hex forms of string types hold UTF-8 bytes, not the UTF-16 units kept in memory:
  // "one\0two\0\0" is 9 units, so 18 bytes, in memory and 9 bytes in its hex(7) line. Backslashes
  // and quotes are escaped in names as well as in text.
  for (const char* line : {"[HKEY_LOCAL_MACHINE\\Software\\Round Trip]\n", "\"Count\"=dword:deadbeef\n",
                           "@=\"the default\"\n", "\"Empty\"=\"\"\n",
                           "\"Path\"=\"\\\\windows\\\\\\\"quoted\\\" ünï 中文 😀\"\n",
                           "\"Multi\"=hex(7):6f,6e,65,00,74,77,6f,00,00\n", "\"Name \\\"with\\\" \\\\ ünï\"=dword:00000005\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(Registry, HandWrittenFileIsRead) {
  std::string text =
      "REGEDIT4\n"
      "\n"
      "; written by hand\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Quenro\\Orvanta]\n"
      "\"BinaryT7\"=dword:00000001\n"
      "\"Font\"=\"\\\\windows\\\\tahoma.ttf\"\n"
      "\"Say\" = \"a \\\"quoted\\\" word\"\n"
      "@=\"the default\"\n"
      "\"Blob\"=hex:de,ad,\\\n"
      "  be,ef\n"
      "\"Expand\"=hex(2):25,54,45,4d,50,25,5c,78,00\n"
      "\"Multi\"=hex(7):61,00,62,c3,a9,00,00\n"
      "\"Raw\"=hex(0):01,02\n"
      "\n"
      "[HKCU\\Software\\Ünï]\n"
      "\"Név\"=\"Zoë\"\n"
      "[hkey_users\\.Default]\n";
  // CR LF line ends and a byte-order mark are taken too.
  registry.Root().Write("registry.reg", "\xEF\xBB\xBF" + WithLineEnds(text, "\r\n"));

  // The capture begins before the first access, which is when the file is read, so a complaint
  // about any line would be caught. The test ends by expecting none.
  t7test::CapturedDebugOutput debug;
  // Read at the next access: no Reload needed.
  const std::u16string orvanta = u"Software\\Quenro\\Orvanta";
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, orvanta, u"BinaryT7"), 1u);
  EXPECT_EQ(reg::ReadString(reg::kLocalMachine, orvanta, u"Font"), u"\\windows\\tahoma.ttf");
  EXPECT_EQ(reg::ReadString(reg::kLocalMachine, orvanta, u"Say"), u"a \"quoted\" word");
  EXPECT_EQ(reg::ReadString(reg::kLocalMachine, orvanta, u""), u"the default");
  ScopedKey k(orvanta);
  EXPECT_EQ(Query(k.key, u"Blob").data, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(Query(k.key, u"Expand").type, uint32_t{reg::kExpandString});
  // Bytes given in hex are taken as UTF-8 and widened: the nine bytes, including the final 00,
  // become nine units, or 18 bytes of data.
  EXPECT_EQ(Query(k.key, u"Expand").data, Text(u"%TEMP%\\x"));
  // Seven bytes in the file become six units here, because c3 a9 is the one letter é. The inner
  // null and the two at the end are kept.
  EXPECT_EQ(Query(k.key, u"Multi").data, Bytes(std::u16string_view(u"a\0bé\0\0", 6)));
  EXPECT_EQ(Query(k.key, u"Raw").type, uint32_t{reg::kNone});
  EXPECT_EQ(Query(k.key, u"Raw").data, (std::vector<uint8_t>{1, 2}));
  // The section was written with the short root name HKCU and is found through the root it stands
  // for. Key and value names that came from a file ignore case like those set by a call.
  EXPECT_EQ(reg::ReadString(reg::kCurrentUser, u"software\\ÜNÏ", u"név"), u"Zoë");
  reg::Key users = nullptr;
  EXPECT_EQ(reg::OpenKey(reg::kUsers, u".DEFAULT", &users), reg::kSuccess);
  reg::CloseKey(users);
  EXPECT_EQ(debug.Messages().size(), 0u) << debug.Text();
}

TEST_F(Registry, MalformedFileLoadsWhatItCanAndReportsEachBadLineOnce) {
  registry.Root().Write("registry.reg",
                        "REGEDIT4\n"
                        "[HKEY_LOCAL_MACHINE\\Good]\n"
                        "\"A\"=dword:00000001\n"
                        "\"B\"=dword:xyz\n"              // 4
                        "\"C\"=\"unterminated\n"         // 5
                        "garbage\n"                      // 6
                        "\"D\"=hex:1,2,zz\n"             // 7
                        "[HKEY_NOWHERE\\X]\n"            // 8: its values are skipped with it
                        "\"E\"=dword:00000005\n"
                        "[HKEY_LOCAL_MACHINE\\Good\\Sub\n"  // 10
                        "\"F\"=\"x\"\n"
                        "[HKLM\\Good]\n"
                        "\"G\"\"ok\"\n"                  // 13
                        "\"H\"=\"ok\"\n"
                        "\"I\"=dword:123456789\n");      // 15
  t7test::CapturedDebugOutput debug;
  // Each bad line costs only itself, with one exception: a section header that can't be read takes
  // the values under it along. So E and F vanish without messages of their own, and the file gives
  // eight messages although ten of its lines are not loaded.
  reg::Reload();
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Good", u"A"), 1u);
  EXPECT_EQ(reg::ReadString(reg::kLocalMachine, u"Good", u"H"), u"ok");
  ScopedKey good(u"Good");
  for (const char16_t* missing : {u"B", u"C", u"D", u"E", u"F", u"G", u"I"})
    EXPECT_EQ(Query(good.key, missing).result, reg::kFileNotFound) << platform::Utf16ToUtf8(missing);
  const auto messages = debug.Messages();
  ASSERT_EQ(messages.size(), 8u) << debug.Text();
  for (const char* line : {"line 4:", "line 5:", "line 6:", "line 7:", "line 8:", "line 10:", "line 13:", "line 15:"})
    EXPECT_TRUE(debug.Contains(line)) << line;
  EXPECT_TRUE(debug.Contains("registry.reg"));

  // Bytes of any kind never stop the registry; the next change is written, and every line that
  // could not be read is kept as it was.
  std::string noise;
  // 131 is odd, so the expression runs through all 256 byte values, each of them 16 times in 4096
  // bytes. Nulls, line ends, quotes and brackets are among them.
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 131 + 17) % 256);
  registry.Root().Write("registry.reg", "REGEDIT4\n" + noise);
  debug.Clear();
  reg::Reload();
  // The number of complaints serves as a fingerprint. After the write and a second reload it has
  // to be the same, so the unreadable lines were neither dropped, doubled nor joined to others.
  const size_t skipped = debug.Messages().size();
  registry.SetDword(reg::kLocalMachine, u"Good", u"A", 2);
  debug.Clear();
  reg::Reload();
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Good", u"A"), 2u);
  EXPECT_EQ(debug.Messages().size(), skipped) << debug.Text();
  const std::string written = registry.Root().Read("registry.reg");
  // Walks over the noise piece by piece, cutting at each CR or LF, and looks for each piece in the
  // written file. The last piece has no line end, so npos is brought down to the size. An empty
  // piece between two line ends is found anywhere and proves nothing.
  for (size_t start = 0; start < noise.size();) {
    const size_t end = std::min(noise.find_first_of("\r\n", start), noise.size());
    EXPECT_NE(written.find(noise.substr(start, end - start)), std::string::npos) << "line at byte " << start;
    start = end + 1;
  }
}

TEST_F(Registry, EachLineEndIsReadAndTheDevicesValuesOutliveAChange) {
  const std::string text =
      "REGEDIT4\n"
      "\n"
      "; the device's own\n"
      "[HKEY_LOCAL_MACHINE\\Device]\n"
      "\"Count\"=dword:00000007\n"
      "\"Blob\"=hex:de,ad,\\\n"
      "  be,ef\n"
      "[HKCU\\Other]\n"
      "\"Name\"=\"text\"\n";
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // For "\r" the character after it is the literal's terminating null, which is how CR alone is
    // told from CR LF.
    SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
    registry.Root().Write("registry.reg", WithLineEnds(text, end));
    t7test::CapturedDebugOutput debug;
    reg::Reload();
    EXPECT_TRUE(debug.Messages().empty()) << debug.Text();
    // A change under another key makes the registry write the file anew. The reload after it then
    // shows whether the device's own values were carried over and not just the new one.
    EXPECT_EQ(reg::WriteDword(reg::kLocalMachine, u"Album", u"New", 1), reg::kSuccess);
    reg::Reload();
    EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Device", u"Count"), 7u);
    EXPECT_EQ(reg::ReadString(reg::kCurrentUser, u"Other", u"Name"), u"text");
    EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Album", u"New"), 1u);
    ScopedKey device(u"Device");
    EXPECT_EQ(Query(device.key, u"Blob").data, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  }
}

TEST_F(Registry, ALinkInsideTheRootIsFollowedAndStaysALink) {
  const std::string folder = registry.Root().HostFolder();
  const std::string file = folder + "/registry.reg";
  const struct {
    const char* what;
    // Null stands for the absolute path of `lands`, which can only be put together below, once the
    // root's folder is known.
    const char* target;  // as the link names it
    const char* lands;   // the file it leads to, from the root
    const char* before;  // what that file holds first; null: it is missing
  } cases[] = {
      {"to a file beside it", "device.reg", "device.reg", "REGEDIT4\n[HKLM\\Device]\n\"Kept\"=dword:00000001\n"},
      {"to a file in a folder below", "data/../data/device.reg", "data/device.reg",
       "REGEDIT4\n[HKLM\\Device]\n\"Kept\"=dword:00000001\n"},
      {"by the root's absolute path", nullptr, "device.reg", "REGEDIT4\n[HKLM\\Device]\n\"Kept\"=dword:00000001\n"},
      {"to a file not there yet", "data/new.reg", "data/new.reg", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from nothing. std::filesystem::remove takes away a link itself and not the
    // file it leads to, so the target is removed by its own name.
    std::filesystem::remove_all(folder + "/data");
    std::filesystem::remove(folder + "/device.reg");
    std::filesystem::remove(file);
    std::filesystem::create_directory(folder + "/data");
    if (c.before) registry.Root().Write(c.lands, c.before);
    std::filesystem::create_symlink(c.target ? std::string(c.target) : folder + "/" + c.lands, file);
    reg::Reload();
    // A link to a missing file reads as an empty registry, not as an error, and the write below
    // then makes the file at the place where the link points.
    EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Device", u"Kept"), c.before ? std::optional<uint32_t>(1u) : std::nullopt);
    EXPECT_EQ(reg::WriteDword(reg::kLocalMachine, u"Album", u"New", 2), reg::kSuccess);
    // Renaming a new file over registry.reg would put a plain file in the link's place. The write
    // therefore has to land on the link's target, and the checks below look there for the new
    // value, for the value kept from before, and for a temporary file left beside it.
    EXPECT_TRUE(std::filesystem::is_symlink(file)) << "the link stays";
    const std::string landed = registry.Root().Read(c.lands);
    EXPECT_NE(landed.find("\"New\"=dword:00000002"), std::string::npos) << landed;
    EXPECT_EQ(landed.find("\"Kept\"=dword:00000001") != std::string::npos, c.before != nullptr) << landed;
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + c.lands + ".tmp"));
  }
}

TEST_F(Registry, OnlyARegularFileInsideTheRootOfADocumentsSizeIsRead) {
  const std::string file = registry.Root().HostFolder() + "/registry.reg";
  t7test::CapturedDebugOutput debug;
  // A FIFO is not waited on, and a write replaces it.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  reg::Reload();
  EXPECT_TRUE(debug.Contains("registry.reg: The file is not a regular file.")) << debug.Text();
  registry.SetDword(reg::kLocalMachine, u"S", u"A", 1);
  EXPECT_NE(registry.Root().Read("registry.reg").find("\"A\"=dword:00000001"), std::string::npos);

  // A file larger than any registry is not read.
  debug.Clear();
  // truncate makes the file longer here: one byte past the limit, filled with zeros that need no
  // room on most file systems. The text at its start is still good, so its size is the only ground
  // for not reading it.
  ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(platform::files::kDocumentLimit) + 1), 0);
  reg::Reload();
  EXPECT_TRUE(debug.Contains("registry.reg: The file is larger than a file of its kind may be.")) << debug.Text();
  EXPECT_FALSE(reg::ReadDword(reg::kLocalMachine, u"S", u"A"));

  // A link out of the root is no registry file.
  const std::string outside = registry.Root().HostFolder() + ".outside.reg";
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before the link to it is read. The content is valid, which leaves the place it lies in as the
  // only reason to ignore it.
  std::ofstream(outside) << "REGEDIT4\n[HKLM\\S]\n\"A\"=dword:00000002\n";
  std::filesystem::remove(file);
  std::filesystem::create_symlink(outside, file);
  reg::Reload();
  EXPECT_FALSE(reg::ReadDword(reg::kLocalMachine, u"S", u"A"));
  // This file lies beside the root folder and not in it, so the test removes it itself.
  std::filesystem::remove(outside);
}

// Creates a key and closes it again; the result of the creation.
long CreateAndClose(std::u16string_view path, reg::Key parent = reg::kLocalMachine) {
  // The handle starts as null, so after a creation that failed CloseKey gets no stray pointer. It
  // then answers kInvalidHandle, and that is ignored: the caller learns the result of the creation
  // alone.
  reg::Key key = nullptr;
  const long result = reg::CreateKey(parent, path, &key);
  reg::CloseKey(key);
  return result;
}

// A path of `levels` keys below a root, each named `name`.
std::u16string Levels(size_t levels, std::u16string_view name = u"A") {
  // Levels(3) gives "A\\A\\A", with backslashes between the names only, so it can be joined to a
  // further part with "\\". Levels(0) is empty.
  std::u16string path;
  for (size_t i = 0; i < levels; ++i) path += (i ? u"\\" : u"") + std::u16string(name);
  return path;
}

size_t Sections(const std::string& text) {
  // Counts a '[' that directly follows a line feed, so a bracket inside a name or a value is not
  // taken for a section. The first section counts as well, because the REGEDIT4 line stands before
  // it.
  size_t sections = 0;
  for (size_t at = text.find("\n["); at != std::string::npos; at = text.find("\n[", at + 1)) ++sections;
  return sections;
}

TEST_F(Registry, NamesPathsAndValuesPastTheBoundsAreRefused) {
  const uint32_t one = 1;
  const std::vector<uint8_t> largest(reg::kMaxValueData, 7);
  const std::u16string longestValueName(reg::kMaxValueName, u'v');
  // One level short of the deepest allowed. Below this handle "B" just reaches the bound and
  // "B\\C" goes one past it, which shows that depth is counted from the root and not from the
  // handle.
  ScopedKey deep(Levels(reg::kMaxDepth - 1));
  struct Case {
    const char* what;
    long result;
    std::function<long()> call;
  };
  const std::vector<Case> cases = {
      {"the longest key name", reg::kSuccess, [] { return CreateAndClose(std::u16string(reg::kMaxKeyName, u'k')); }},
      {"a key name too long", reg::kInvalidParameter,
       [] { return CreateAndClose(u"Software\\" + std::u16string(reg::kMaxKeyName + 1, u'k')); }},
      {"the deepest key", reg::kSuccess, [&] { return CreateAndClose(u"B", deep.key); }},
      {"a key too deep", reg::kInvalidParameter, [&] { return CreateAndClose(u"B\\C", deep.key); }},
      {"a key too deep from its root", reg::kInvalidParameter,
       [] { return CreateAndClose(Levels(reg::kMaxDepth + 1)); }},
      {"a script's deep path", reg::kInvalidParameter,
       [] { return reg::WriteDword(reg::kCurrentUser, u"Software\\" + Levels(8000) + u"\\B", u"v", 1); }},
      {"the longest value name", reg::kSuccess,
       [&] { return reg::SetValue(deep.key, longestValueName, reg::kDword, &one, 4); }},
      {"a value name too long", reg::kInvalidParameter,
       [&] { return reg::SetValue(deep.key, longestValueName + u"v", reg::kDword, &one, 4); }},
      {"the largest value", reg::kSuccess,
       [&] { return reg::SetValue(deep.key, u"Big", reg::kBinary, largest.data(), reg::kMaxValueData); }},
      {"a value too large", reg::kInvalidParameter,
       [&] { return reg::SetValue(deep.key, u"Big", reg::kBinary, largest.data(), reg::kMaxValueData + 1); }},
      {"a string too large", reg::kInvalidParameter,
       [] { return reg::WriteString(reg::kLocalMachine, u"Software", u"S", std::u16string(reg::kMaxValueData, u's')); }},
  };
  // The cases run in the order listed, and the order carries meaning: the largest value is stored
  // before the one that is too large is refused, so the check further down can show that the
  // refused call left the old data alone. That call also claims one byte more than `largest`
  // holds, so the size has to be turned down before the data is read.
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.result) << c.what;

  // What was refused left nothing behind, and no key deeper than the bound can be opened.
  reg::Reload();
  reg::Key key = nullptr;
  // The script's path is far too deep and was refused as a whole. Not even its first key was made,
  // so a path is checked before anything is created.
  EXPECT_EQ(reg::OpenKey(reg::kCurrentUser, u"Software", &key), reg::kFileNotFound);
  EXPECT_EQ(reg::OpenKey(reg::kLocalMachine, Levels(reg::kMaxDepth) + u"\\C", &key), reg::kFileNotFound);
  ASSERT_EQ(reg::OpenKey(reg::kLocalMachine, Levels(reg::kMaxDepth - 1) + u"\\B", &key), reg::kSuccess);
  reg::CloseKey(key);
  // This handle was opened before Reload and still works after it: handles outlive the reading of
  // the file anew.
  EXPECT_EQ(Query(deep.key, u"Big").data, largest);
  EXPECT_EQ(Query(deep.key, longestValueName).result, reg::kSuccess);
}

TEST_F(Registry, TheFileHasASectionOnlyForKeysWithValuesOrNoSubkeys) {
  // A chain as deep as keys go, with a value at its end: one section, not one per level.
  registry.SetDword(reg::kCurrentUser, Levels(reg::kMaxDepth), u"v", 1);
  const std::string chain = registry.Root().Read("registry.reg");
  EXPECT_EQ(Sections(chain), 1u);
  // Each level adds two characters to the one header, "\\A", so at 512 levels the bound is 2 * 512
  // + 100 = 1124 bytes. A section for each level would make the size grow with the square of the
  // depth.
  EXPECT_LT(chain.size(), 2 * reg::kMaxDepth + 100);

  registry.SetDword(reg::kLocalMachine, u"Software\\Quenro", u"v", 2);  // values and a subkey
  registry.SetDword(reg::kLocalMachine, u"Software\\Quenro\\Orvanta", u"w", 3);
  { ScopedKey empty(u"Software\\Empty"); }  // no values, no subkeys
  const std::string text = registry.Root().Read("registry.reg");
  // The four are the deep chain, Quenro, Orvanta and Empty. Software has subkeys and no values, so
  // the paths below it imply it and it gets no section of its own.
  EXPECT_EQ(Sections(text), 4u) << text;
  EXPECT_EQ(text.find("[HKEY_LOCAL_MACHINE\\Software]"), std::string::npos) << text;
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Empty]"), std::string::npos) << text;

  // The keys between are there all the same once the file is read.
  reg::Reload();
  EXPECT_EQ(reg::ReadDword(reg::kCurrentUser, Levels(reg::kMaxDepth), u"v"), 1u);
  reg::Key key = nullptr;
  // A key halfway down the chain has no section in the file. It has to be made while the longer
  // path is read, and to list its one subkey.
  ASSERT_EQ(reg::OpenKey(reg::kCurrentUser, Levels(reg::kMaxDepth / 2), &key), reg::kSuccess);
  std::u16string name;
  EXPECT_EQ(reg::EnumKey(key, 0, &name), reg::kSuccess);
  EXPECT_EQ(name, u"A");
  reg::CloseKey(key);
  ScopedKey software(u"Software");
  std::vector<std::u16string> names;
  for (uint32_t i = 0; reg::EnumKey(software.key, i, &name) == reg::kSuccess; ++i) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Empty", u"Quenro"}));
}

TEST_F(Registry, AFileWithWhatGoesPastTheBoundsLoadsTheRestAndSaysWhatItSkipped) {
  std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Good]\n\"A\"=dword:00000001\n";
  // After each part that goes past a bound comes a good section again, so the reader has to find
  // its way back each time. The line numbers follow from this: three lines at the start, then the
  // deep key on 4 and 5, the good section on 6 and 7, the long key on 8 and 9, the long value name
  // on 12 and the big value from 15.
  const auto add = [&](const std::string& lines) { text += lines + "\n[HKLM\\Good]\n\"Next\"=dword:00000002\n"; };
  std::string deep = "[HKLM";
  // The loop runs to kMaxDepth inclusive and so makes one level more than allowed.
  for (size_t i = 0; i <= reg::kMaxDepth; ++i) deep += "\\D";
  add(deep + "]\n\"Deep\"=dword:00000003");                                             // line 4
  add("[HKLM\\" + std::string(reg::kMaxKeyName + 1, 'k') + "]\n\"Long\"=dword:00000004");  // line 8
  add("\"" + std::string(reg::kMaxValueName + 1, 'n') + "\"=dword:00000005");             // line 12
  std::string big = "\"Big\"=hex:00";
  for (size_t i = 0; i < reg::kMaxValueData; ++i) big += ",\\\n  01";
  add(big);                                                                                 // line 15
  add("\"Huge\"=\"" + std::string(9 << 20, 'x') + "\"");  // after the big value's lines
  registry.Root().Write("registry.reg", text);

  t7test::CapturedDebugOutput debug;
  reg::Reload();
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Good", u"A"), 1u);
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Good", u"Next"), 2u);
  reg::Key key = nullptr;
  EXPECT_EQ(reg::OpenKey(reg::kLocalMachine, u"D", &key), reg::kFileNotFound);
  EXPECT_EQ(reg::OpenKey(reg::kLocalMachine, std::u16string(reg::kMaxKeyName + 1, u'k'), &key), reg::kFileNotFound);
  ScopedKey good(u"Good");
  for (const char16_t* skipped : {u"Deep", u"Long", u"Big", u"Huge"})
    EXPECT_EQ(Query(good.key, skipped).result, reg::kFileNotFound) << platform::Utf16ToUtf8(skipped);
  const auto messages = debug.Messages();
  // Five messages for seven lines or values that are left out: the values "Deep" and "Long" go
  // with their section headers and get no message of their own. They must not end up in Good
  // either, the section before them, which the loop above checks.
  ASSERT_EQ(messages.size(), 5u) << debug.Text();
  for (const char* line : {"line 4: a key nested more than 512 levels deep", "line 8: a key name longer than 255",
                           "line 12: a value name longer than 16383", "line 15: data larger than 1048576 bytes",
                           "longer than 8388608 bytes"})
    EXPECT_TRUE(debug.Contains(line)) << line;
}

// How often `piece` occurs in `text`.
size_t Occurrences(const std::string& text, const std::string& piece) {
  size_t count = 0;
  // The search goes on one character after each hit, so pieces that overlap are counted
  // separately.
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

TEST_F(Registry, WhatTheReaderSkipsIsKeptAsItWasWhereItWasThroughEveryWrite) {
  const std::string good = "[HKEY_LOCAL_MACHINE\\Good]";
  std::string deep = "[HKLM";
  for (size_t i = 0; i <= reg::kMaxDepth; ++i) deep += "\\D";
  std::string big = "\"Big\"=hex:00";
  // Twice the allowed size, with a line break before every 25th byte. The breaks are CR LF while
  // the rest of the file uses LF, so the test would notice if kept text were given other line
  // ends.
  for (size_t i = 0; i < 2 * reg::kMaxValueData; ++i) big += i % 25 ? ",01" : ",\\\r\n  01";
  const struct {
    const char* what;
    std::string lines;  // after Good's first value
  } cases[] = {
      {"a line longer than the reader takes", "\"Huge\"=\"" + std::string(9 << 20, 'x') + "\"\n"},
      {"a value larger than a value may be, over lines with CR LF ends", big + "\r\n"},
      {"a key nested too deep", deep + "]\n\"Deep\"=dword:00000003\n"},
      {"a key name too long", "[HKLM\\" + std::string(reg::kMaxKeyName + 1, 'k') + "]\n\"Long\"=dword:00000004\n"},
      {"a value name too long", "\"" + std::string(reg::kMaxValueName + 1, 'n') + "\"=dword:00000005\n"},
      {"Latin-1 text", "\"Name\"=\"Caf\xe9\"\n"},
      {"Latin-1 text as hex", "\"Hex\"=hex(2):43,61,66,e9,00\n"},
      {"a Latin-1 value name", "\"Caf\xe9\"=dword:00000006\n"},
      {"a Latin-1 key name", "[HKLM\\Caf\xe9]\n\"Latin\"=dword:00000007\n"},
      {"lines that can't be read, CR ends", "\"B\"=dword:xyz\rgarbage\r"},
      {"a comment", "; the device's own\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    registry.Root().Write("registry.reg", "REGEDIT4\n" + good + "\n\"A\"=dword:00000001\n" + c.lines +
                                              "[HKLM\\Other]\n\"B\"=dword:00000002\n");
    reg::Reload();
    // The second run starts from the file the first one wrote. Lines kept once have to be
    // recognised and kept again, not doubled or moved. New gets a different number each time, so
    // both runs really write.
    for (uint32_t run = 1; run <= 2; ++run) {
      EXPECT_EQ(reg::WriteDword(reg::kLocalMachine, u"Good", u"New", run), reg::kSuccess);
      reg::Reload();
      EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Good", u"A"), 1u);
      EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Good", u"New"), run);
      EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Other", u"B"), 2u);
      const std::string written = registry.Root().Read("registry.reg");
      const size_t kept = Occurrences(written, c.lines);
      EXPECT_EQ(kept, 1u) << "kept once, byte for byte, after run " << run;
      // Without the lines there is no position to look from, and the search below would start from
      // npos.
      if (kept == 0) break;
      // In Good's section: the nearest section header before the lines is Good's.
      const size_t at = written.find(c.lines);
      // Some of the kept parts begin with a '[' themselves. Starting the search two characters
      // before them passes over the line feed in front of that bracket, so the header found is the
      // one before the kept part and not the part itself.
      const size_t section = written.rfind("\n[", at - 2);
      EXPECT_EQ(written.compare(section + 1, good.size(), good), 0) << written.substr(section, 200);
    }
  }
}

TEST_F(Registry, DeletingAKeyTakesTheLinesKeptInItButNotTheSectionsKeptAfterIt) {
  const std::string own = "\"Name\"=\"Caf\xe9\"\n";
  const std::string after = "[HKEY_NOWHERE\\X]\n\"E\"=dword:00000005\n";
  registry.Root().Write("registry.reg",
                        "REGEDIT4\n[HKLM\\Gone]\n" + own + after + "[HKLM\\Stays]\n\"A\"=dword:00000001\n");
  reg::Reload();
  // The reader keeps two kinds of text here: a line within Gone that it can't decode, and a whole
  // section under a root it does not know. The first belongs to the key and goes with it. The
  // second is only placed after the key and has to survive its deletion.
  ASSERT_EQ(reg::DeleteKey(reg::kLocalMachine, u"Gone"), reg::kSuccess);
  std::string written = registry.Root().Read("registry.reg");
  EXPECT_EQ(Occurrences(written, own), 0u) << written;
  EXPECT_EQ(Occurrences(written, after), 1u) << written;
  // Made again, the key does not bring its old lines back.
  registry.SetDword(reg::kLocalMachine, u"Gone", u"B", 2);
  written = registry.Root().Read("registry.reg");
  EXPECT_EQ(Occurrences(written, own), 0u) << written;
  EXPECT_EQ(Occurrences(written, after), 1u) << written;
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Stays", u"A"), 1u);
}

TEST_F(Registry, AFileWhoseKeysWouldTakeFarMoreMemoryThanItsSizeIsReadOnlySoFar) {
  // Short names, deep: every two bytes of a section make a key.
  std::string text = "REGEDIT4\n";
  // Each section is a chain of 512 keys, written in a little over a thousand bytes. The 400
  // sections ask for 204800 keys from roughly 400 KB of text.
  constexpr int kSections = 400;
  for (int i = 0; i < kSections; ++i) {
    text += "[HKCU\\S" + std::to_string(i);
    for (size_t level = 1; level < reg::kMaxDepth; ++level) text += "\\a";
    text += "]\n";
  }
  text += "[HKCU\\Last]\n\"v\"=dword:00000001\n";
  registry.Root().Write("registry.reg", text);

  t7test::CapturedDebugOutput debug;
  reg::Reload();
  EXPECT_TRUE(debug.Contains("more than its file allows; the rest of the file is not read")) << debug.Text();
  EXPECT_EQ(debug.Messages().size(), 1u) << debug.Text();
  reg::Key key = nullptr;
  // The first section was loaded to its full depth, so reading stops part of the way and what came
  // before stays usable. The value in the last section was not reached.
  ASSERT_EQ(reg::OpenKey(reg::kCurrentUser, u"S0\\" + Levels(reg::kMaxDepth - 1, u"a"), &key), reg::kSuccess);
  reg::CloseKey(key);
  EXPECT_EQ(reg::ReadDword(reg::kCurrentUser, u"Last", u"v"), std::nullopt);

  // The registry is full, and deleting what the file brought makes room again.
  EXPECT_EQ(reg::WriteDword(reg::kCurrentUser, u"Software", u"w", 2), reg::kNotEnoughMemory);
  // How many chains must go before one write fits depends on the registry's own reckoning, so the
  // loop deletes one at a time and tries again instead of assuming a number.
  long result = reg::kNotEnoughMemory;
  for (int i = 0; i < kSections && result == reg::kNotEnoughMemory; ++i) {
    EXPECT_EQ(reg::DeleteKey(reg::kCurrentUser, u"S" + platform::Utf8ToUtf16(std::to_string(i))), reg::kSuccess);
    result = reg::WriteDword(reg::kCurrentUser, u"Software", u"w", 2);
  }
  EXPECT_EQ(result, reg::kSuccess);
  // The section still has the short name HKCU, whereas the registry writes full root names. That
  // shows the unread rest was copied as text and not read and written out again.
  EXPECT_EQ(Occurrences(registry.Root().Read("registry.reg"), "[HKCU\\Last]\n\"v\"=dword:00000001\n"), 1u)
      << "what was not read is kept";
}

// Reading a file takes memory in proportion to it: its text once, and the keys and values it holds
// (small keys and values cost more than the few bytes of their text, large values little more).
TEST_F(Registry, AFileIsReadWithMemoryInProportionToItsSize) {
  // The figures mean something only in builds where memory can be measured, so in others the test
  // ends here and passes.
  if (!t7test::kMeasuresMemory) return;
  constexpr size_t kFileBytes = 8 << 20;
  struct Shape {
    const char* what;
    std::function<std::string(int)> section;
    // The bound on peak growth in bytes for each byte of the file. For a file of 8 MiB, 8 allows
    // about 64 MiB and 2.5 allows about 20 MiB.
    double mostPerByte;
  };
  const std::vector<Shape> shapes = {
      {"small keys", [](int i) {
         const std::string n = std::to_string(i);
         return "[HKEY_LOCAL_MACHINE\\Software\\Test\\Key" + n + "]\n\"Value\"=dword:00000001\n\"Name\"=\"text " + n + "\"\n";
       }, 8},
      {"large values", [](int i) {
         std::string hex = "[HKEY_LOCAL_MACHINE\\Software\\Blob" + std::to_string(i) + "]\n\"Data\"=hex:ab";
         // A value of 100000 bytes takes three characters of text for each byte and a few more at
         // every 25th, so the text is more than three times the size of the data it gives.
         for (int b = 1; b < 100000; ++b) hex += b % 25 ? ",ab" : ",\\\n  ab";
         return hex + "\n";
       }, 2.5},
  };
  for (const auto& shape : shapes) {
    std::string text = "REGEDIT4\n";
    for (int i = 0; text.size() < kFileBytes; ++i) text += shape.section(i);
    registry.Root().Write("registry.reg", text);
    // Only the reload is measured. The text built above is in memory already and does not count as
    // growth, nor does writing the file.
    const long growth = t7test::PeakGrowthKib([] { reg::Reload(); });
    ASSERT_GE(growth, 0) << shape.what;
    EXPECT_LT(growth, static_cast<long>(shape.mostPerByte * text.size() / 1024)) << shape.what << ", KiB";
    std::printf("a file of %zu KiB of %s: peak %ld KiB\n", text.size() / 1024, shape.what, growth);
  }
}

TEST_F(Registry, AChangeThatWouldMakeAFileTheRegistryCanNotReadWhollyIsRefused) {
  // A file of large values whose text is larger still (each unit three bytes of UTF-8, each byte
  // three of hex), so large that the registry writes nothing more: a change might make it larger
  // than the registry reads.
  std::string values = "REGEDIT4\n[HKEY_USERS\\Texts]\n";
  std::string units;
  // Each "e4,b8,ad," is one character of three UTF-8 bytes: nine characters of file text for one
  // unit of two bytes in memory. The loop makes kMaxValueData / 2 - 2 units, and the 0d and 00
  // added below are the last two, so the value has exactly the largest size allowed. Thirteen of
  // them take about 61 million characters.
  for (size_t i = 0; i + 2 < reg::kMaxValueData / 2; ++i) units += "e4,b8,ad,";
  for (int i = 0; i < 13; ++i) values += "\"" + std::to_string(i) + "\"=hex(1):" + units + "0d,00\n";
  registry.Root().Write("registry.reg", values);
  reg::Reload();
  {
    ScopedKey texts(u"Texts", reg::kUsers);
    ASSERT_EQ(Query(texts.key, u"12").data.size(), reg::kMaxValueData);
    // Even a small value is refused while the file is this large, and deleting one of the thirteen
    // large ones makes enough room for it. Deleting therefore has to work when setting does not.
    EXPECT_EQ(reg::WriteDword(reg::kUsers, u"Texts", u"13", 13), reg::kNotEnoughMemory);
    EXPECT_EQ(reg::DeleteValue(texts.key, u"12"), reg::kSuccess);
    EXPECT_EQ(reg::WriteDword(reg::kUsers, u"Texts", u"13", 13), reg::kSuccess);
  }
  EXPECT_LE(std::filesystem::file_size(registry.Root().HostFolder() + "/registry.reg"), 64u << 20);
  ASSERT_EQ(reg::DeleteKey(reg::kUsers, u"Texts"), reg::kSuccess);

  // Keys that cost far more memory than their text, made until the registry is full.
  long result = reg::kSuccess;
  int made = 0;
  // `made` is also counted up after the pass that fails. When S5 is the first to be refused, the
  // loop ends with `made` at 6 and the last key made is S4, which is made - 2.
  for (; made < 1000 && result == reg::kSuccess; ++made) {
    reg::Key key = nullptr;
    result = reg::CreateKey(reg::kCurrentUser, u"S" + platform::Utf8ToUtf16(std::to_string(made)) + u"\\" +
                                                   Levels(reg::kMaxDepth - 1, u"a"),
                            &key);
    reg::CloseKey(key);
  }
  ASSERT_EQ(result, reg::kNotEnoughMemory);
  const uint32_t one = 1;
  UnwrittenLog unwritten;
  EXPECT_EQ(reg::SetValue(reg::kCurrentUser, u"v", reg::kDword, &one, 4), reg::kNotEnoughMemory);
  EXPECT_EQ(unwritten.Take(),
            std::vector<std::string>{registry.Root().HostFolder() +
                                     "/registry.reg: the registry is full (deleting keys or values makes room)"});
  reg::Key key = nullptr;
  // Opening a key that exists adds nothing, so CreateKey succeeds on it even when the registry is
  // full.
  EXPECT_EQ(reg::CreateKey(reg::kCurrentUser, u"S0", &key), reg::kSuccess) << "an existing key still opens";
  reg::CloseKey(key);
  EXPECT_EQ(reg::DeleteKey(reg::kCurrentUser, u"S0"), reg::kSuccess);

  // What the registry wrote it reads back whole.
  t7test::CapturedDebugOutput debug;
  // The registry was filled by calls and not from a file, so this shows that the bounds on writing
  // stay within those on reading: no line is skipped and the last chain that was made can be
  // opened.
  reg::Reload();
  EXPECT_TRUE(debug.Messages().empty()) << debug.Text();
  EXPECT_EQ(reg::OpenKey(reg::kCurrentUser, u"S" + platform::Utf8ToUtf16(std::to_string(made - 2)), &key),
            reg::kSuccess);
  reg::CloseKey(key);
}

TEST_F(Registry, WatchFiresOnTheChangingThreadForItsKeyOrValue) {
  CallCounter onKey, onValue;
  const uint32_t keyWatch = reg::Watch(reg::kLocalMachine, u"\\Software\\Quenro\\QuenroAlbum", std::nullopt,
                                       onKey.Callback());
  const uint32_t valueWatch =
      reg::Watch(reg::kLocalMachine, u"software\\quenro\\quenroalbum", u"TICKCOUNT", onValue.Callback());
  ASSERT_NE(keyWatch, 0u);
  ASSERT_NE(valueWatch, 0u);

  // The first write reaches both watches. Setting the same value again reaches neither, another
  // value's change reaches only the watch on the key, and a change in the subkey Sub reaches
  // neither, as a watch does not cover the keys below. That leaves the counts at 2 and 1.
  registry.SetDword(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"tickcount", 1);
  EXPECT_EQ(onKey.Count(), 1);  // already called, on this thread
  EXPECT_EQ(onValue.Count(), 1);
  EXPECT_EQ(onValue.Thread(), std::this_thread::get_id());
  registry.SetDword(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"tickcount", 1);  // no change
  registry.SetDword(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"sg_update", 1);
  registry.SetDword(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum\\Sub", u"tickcount", 1);
  EXPECT_EQ(onKey.Count(), 2);
  EXPECT_EQ(onValue.Count(), 1);
  // The deleted key is the parent of the watched one. Losing its values counts as a change, so
  // each watch is called once more.
  EXPECT_EQ(reg::DeleteKey(reg::kLocalMachine, u"Software\\Quenro"), reg::kSuccess);  // its values go
  EXPECT_EQ(onKey.Count(), 3);
  EXPECT_EQ(onValue.Count(), 2);

  // A callback may use the registry and remove its own watch.
  uint32_t selfRemoving = 0;
  int calls = 0;
  // The callback captures the id by reference, because Watch returns it only after the callback
  // has been handed over. No change happens in between, so the id is set when the callback runs.
  selfRemoving = reg::Watch(reg::kCurrentUser, u"Software", u"x", [&] {
    ++calls;
    EXPECT_EQ(reg::ReadDword(reg::kCurrentUser, u"Software", u"x"), 1u);
    // Unwatch waits for a callback that runs on another thread, but here it is called from within
    // that callback and must not wait for itself. The second write then finds no watch, and the
    // count stays at 1.
    reg::Unwatch(selfRemoving);
  });
  registry.SetDword(reg::kCurrentUser, u"Software", u"x", 1);
  registry.SetDword(reg::kCurrentUser, u"Software", u"x", 2);
  EXPECT_EQ(calls, 1);

  reg::Unwatch(keyWatch);
  reg::Unwatch(valueWatch);
  // The deleted path is made again by this write, and the removed watches stay silent about it.
  registry.SetDword(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"tickcount", 2);
  EXPECT_EQ(onKey.Count(), 3);
  EXPECT_EQ(onValue.Count(), 2);
  // An id of 0 means that no watch was made, here for lack of a root or of a callback. Both ids
  // above are checked against it for that reason.
  EXPECT_EQ(reg::Watch(nullptr, u"x", std::nullopt, onKey.Callback()), 0u);
  EXPECT_EQ(reg::Watch(reg::kLocalMachine, u"x", std::nullopt, nullptr), 0u);
}

TEST_F(Registry, UnwatchWaitsForACallbackInFlightOnAnotherThread) {
  std::atomic<bool> entered{false}, release{false}, finished{false};
  // The callback keeps the writer thread inside it until `release` is set. It uses locals of this
  // test by reference, the very case where Unwatch has to wait: had it returned too early, a
  // caller could destroy what the callback is still using.
  const uint32_t id = reg::Watch(reg::kLocalMachine, u"Software", std::nullopt, [&] {
    entered = true;
    while (!release) std::this_thread::yield();
    finished = true;
  });
  std::thread writer([&] { registry.SetDword(reg::kLocalMachine, u"Software", u"v", 1); });
  while (!entered) std::this_thread::yield();
  std::thread releaser([&] {
    // The pause gives Unwatch time to start waiting while the callback is still held. An Unwatch
    // that did not wait would return within it and find `finished` still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  reg::Unwatch(id);
  EXPECT_TRUE(finished);
  writer.join();
  releaser.join();
}

TEST_F(Registry, AnotherProcessesChangeFiresWatchesOnceOnTheWatcherThread) {
  // Made before the watches, because those bring in a watcher thread and the fork has to come
  // first. The child writes its path and value name in other letter case than the watches use.
  ChildProcess child([] {
    return reg::WriteDword(reg::kLocalMachine, u"\\SOFTWARE\\Quenro\\QuenroAlbum", u"TickCount", 7) == reg::kSuccess;
  });
  CallCounter own, album, unrelated;
  ScopedWatch watchOwn(reg::kLocalMachine, u"Software\\Mine", std::nullopt, own.Callback());
  ScopedWatch watchAlbum(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"tickcount", album.Callback());
  ScopedWatch watchOther(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"sg_update", unrelated.Callback());
  // This write is reported at once on the writing thread. It also puts a change of this process
  // into the same file that the watcher thread compares later.
  registry.SetDword(reg::kLocalMachine, u"Software\\Mine", u"v", 1);
  EXPECT_EQ(own.Count(), 1);

  child.Go();
  EXPECT_EQ(child.Wait(), 0);
  // The news of a change by another process comes at some later time, so the test waits for it.
  // Once it has come, the other counters can be checked, and sg_update in the same key must not
  // have been reported.
  ASSERT_TRUE(album.WaitFor(1));
  EXPECT_NE(album.Thread(), std::this_thread::get_id());
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software\\Quenro\\QuenroAlbum", u"tickcount"), 7u);
  // The watcher saw this process's own write before the child's: it did not fire again.
  EXPECT_EQ(own.Count(), 1);
  EXPECT_EQ(album.Count(), 1);
  EXPECT_EQ(unrelated.Count(), 0);
}

TEST_F(Registry, TwoProcessesWritingAtOnceKeepEveryValue) {
  constexpr int kEach = 20;
  // Gives names such as "childA" and "firstB", one letter for each number, so `kEach` = 20 ends at
  // 'T'. The writers never share a name, and a missing value therefore means that one writer's
  // file replaced another's.
  auto name = [](const char16_t* who, int i) { return who + std::u16string(1, static_cast<char16_t>(u'A' + i)); };
  ChildProcess child([&] {
    for (int i = 0; i < kEach; ++i)
      if (reg::WriteDword(reg::kCurrentUser, u"Software\\Shared", name(u"child", i), i) != reg::kSuccess) return false;
    return true;
  });
  child.Go();
  // Two threads of this process and one other process write the same key at once, so both the
  // locking between threads and that between processes are used. Each write has to take in what
  // the others put into the file before it writes its own 60th part.
  std::vector<std::thread> threads;
  for (const char16_t* who : {u"first", u"second"})
    threads.emplace_back([&, who] {
      for (int i = 0; i < kEach; ++i) registry.SetDword(reg::kCurrentUser, u"Software\\Shared", name(who, i), i);
    });
  for (auto& t : threads) t.join();
  ASSERT_EQ(child.Wait(), 0);

  // The child's values are read in at the next access; then all survive the file.
  for (int i = 0; i < kEach; ++i)
    EXPECT_EQ(reg::ReadDword(reg::kCurrentUser, u"Software\\Shared", name(u"child", i)), uint32_t(i));
  // The first check could be met from memory for this process's own values. After the reload all
  // 60 have to come from the file.
  reg::Reload();
  for (const char16_t* who : {u"child", u"first", u"second"})
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(reg::ReadDword(reg::kCurrentUser, u"Software\\Shared", name(who, i)), uint32_t(i))
          << platform::Utf16ToUtf8(name(who, i));
}

TEST_F(Registry, FileRewrittenInPlaceRightAfterAReadIsSeen) {
  // Same inode, same size and, within the file system's clock step, the same times: only the
  // content tells the two versions apart.
  for (uint32_t i = 1; i <= 9; ++i) {
    // A single digit keeps the size the same from pass to pass, so the loop must not go past 9.
    registry.Root().Write("registry.reg", "REGEDIT4\n[HKLM\\S]\n\"A\"=dword:0000000" + std::to_string(i) + "\n");
    EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"S", u"A"), i);
  }
}

TEST_F(Registry, TheGenerationMovesWithEachChangeWhoeverMadeItAndOnlyThen) {
  struct Step {
    const char* what;
    std::function<void()> act;
    bool moves;
  };
  const std::vector<Step> steps = {
      {"a value set", [] { reg::WriteDword(reg::kLocalMachine, u"S", u"A", 1); }, true},
      {"nothing", [] {}, false},
      {"a read", [] { reg::ReadDword(reg::kLocalMachine, u"S", u"A"); }, false},
      {"the same value set again", [] { reg::WriteDword(reg::kLocalMachine, u"S", u"A", 1); }, false},
      {"another process's write",
       [this] { registry.Root().Write("registry.reg", "REGEDIT4\n[HKLM\\S]\n\"A\"=dword:00000002\n"); }, true},
      {"a key deleted", [] { reg::DeleteKey(reg::kLocalMachine, u"S"); }, true},
      {"a reload", [] { reg::Reload(); }, true},
  };
  // The steps build on each other: setting the same value again needs the first step, and the
  // deletion needs the key that the rewritten file brings. Generation is compared after each step
  // with the number from the step before.
  uint64_t last = reg::Generation();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // After the file is rewritten from outside, nothing but this call touches the registry, so
    // Generation itself has to notice the new content. A reload moves the number although it
    // brings nothing new.
    const uint64_t now = reg::Generation();
    EXPECT_EQ(now != last, step.moves);
    last = now;
  }
}

TEST_F(Registry, WithoutAWritableFolderChangesFailAndStayInThisProcessReportedOnce) {
  // The folder does not exist, so neither the file nor anything beside it can be made. The reload
  // makes the registry forget what it knew of the former root.
  platform::files::SetDeviceRoot(registry.Root().HostFolder() + "/missing");
  reg::Reload();
  t7test::CapturedDebugOutput debug;
  // The caller gets a failure, yet the value can be read back below: the change holds for this
  // process alone. Both writes fail for the same reason and give one message between them.
  EXPECT_EQ(reg::WriteDword(reg::kLocalMachine, u"Software", u"A", 1), reg::kRegistryIoFailed);
  EXPECT_EQ(reg::WriteDword(reg::kLocalMachine, u"Software", u"B", 2), reg::kRegistryIoFailed);
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software", u"A"), 1u);
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software", u"B"), 2u);
  ASSERT_EQ(debug.Messages().size(), 1u) << debug.Text();
  EXPECT_TRUE(debug.Contains("missing/registry.reg"));
}

TEST_F(Registry, AChangeThatCanNotBeWrittenIsTheCallersFailure) {
  registry.SetDword(reg::kLocalMachine, u"Software", u"Kept", 1);
  // The temporary file can't be made: a folder has its name.
  std::filesystem::create_directory(registry.Root().HostFolder() + "/registry.reg.tmp");
  t7test::CapturedDebugOutput debug;
  // The temporary file comes first, and registry.reg is left as it was when it can't be made. The
  // value is then in this process's memory but not in the file, which the checks below tell apart.
  EXPECT_EQ(reg::WriteDword(reg::kLocalMachine, u"Software", u"Lost", 2), reg::kRegistryIoFailed);
  ScopedKey key(u"Software");
  const uint32_t three = 3;
  EXPECT_EQ(reg::SetValue(key.key, u"Also", reg::kDword, &three, 4), reg::kRegistryIoFailed);
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software", u"Lost"), 2u) << "this process keeps the change";
  EXPECT_EQ(registry.Root().Read("registry.reg").find("Lost"), std::string::npos) << "the file does not";
  EXPECT_EQ(debug.Messages().size(), 1u) << debug.Text();
  EXPECT_TRUE(debug.Contains("registry.reg.tmp")) << debug.Text();

  // The next write that succeeds takes every kept change to the file.
  std::filesystem::remove(registry.Root().HostFolder() + "/registry.reg.tmp");
  // A write takes the whole state in memory to the file and not just the value being set, so
  // "Lost" is saved along with "Next".
  registry.SetDword(reg::kLocalMachine, u"Software", u"Next", 4);
  reg::Reload();
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software", u"Lost"), 2u);
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Software", u"Next"), 4u);
}

TEST_F(Registry, AFileThatCouldNotBeReadIsNeverWrittenOverAndEveryChangeFails) {
  const std::string file = registry.Root().HostFolder() + "/registry.reg";
  const std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Device]\n\"Kept\"=dword:00000001\n";
  // Returns true so that a case can hand its result straight on: true means that the file was laid
  // as wanted.
  const auto lay = [&](const std::string& content) {
    registry.Root().Write("registry.reg", content);
    return true;
  };
  const struct {
    const char* what;
    // Puts the file in place and returns false when that can't be done here, in which case the
    // case is skipped. `why` is the part of the report that has to follow the file's path.
    std::function<bool()> lay;
    const char* why;
  } cases[] = {
      {"UTF-16 big-endian", [&] { return lay(Encoded(text, 2, true, true)); },
       "it is UTF-16 big-endian text, not REGEDIT4's"},
      {"UTF-16 little-endian", [&] { return lay(Encoded(text, 2, false, true)); },
       "it is UTF-16 little-endian text, not REGEDIT4's"},
      {"UTF-16 little-endian without its mark", [&] { return lay(Encoded(text, 2, false, false)); },
       "it is UTF-16 little-endian text, not REGEDIT4's"},
      {"UTF-16 big-endian without its mark, CR line ends", [&] { return lay(Encoded(WithLineEnds(text, "\r"), 2, true, false)); },
       "it is UTF-16 big-endian text, not REGEDIT4's"},
      {"UTF-32 little-endian", [&] { return lay(Encoded(text, 4, false, true)); },
       "it is UTF-32 little-endian text, not REGEDIT4's"},
      {"UTF-32 big-endian", [&] { return lay(Encoded(text, 4, true, true)); },
       "it is UTF-32 big-endian text, not REGEDIT4's"},
      {"UTF-32 little-endian without its mark", [&] { return lay(Encoded(text, 4, false, false)); },
       "it is UTF-32 little-endian text, not REGEDIT4's"},
      {"UTF-32 big-endian without its mark", [&] { return lay(Encoded(text, 4, true, false)); },
       "it is UTF-32 big-endian text, not REGEDIT4's"},
      {"text without the REGEDIT4 header", [&] { return lay(text.substr(text.find('\n') + 1)); },
       "it has no REGEDIT4 header"},
      {"text under another header", [&] { return lay("REGEDIT3\r\n" + text.substr(9)); },
       "it has no REGEDIT4 header"},
      {"a link inside the root to UTF-16 text",
       [&] {
         registry.Root().Write("data/device.reg", Encoded(text, 2, false, true));
         std::filesystem::create_symlink("data/device.reg", file);
         return true;
       },
       "it is UTF-16 little-endian text, not REGEDIT4's"},
      {"a link inside the root to a file larger than the registry reads",
       [&] {
         registry.Root().Write("data/device.reg", text);
         std::filesystem::create_symlink(registry.Root().HostFolder() + "/data/device.reg", file);
         // truncate follows the link and enlarges the file behind it. The link itself stays as it
         // is.
         return ::truncate(file.c_str(), static_cast<off_t>(platform::files::kDocumentLimit) + 1) == 0;
       },
       "The file is larger than a file of its kind may be"},
      {"a link inside the root to a file without permission to read it",
       [&] {
         registry.Root().Write("data/device.reg", text);
         std::filesystem::create_symlink("data/device.reg", file);
         // When run as root this is false before chmod is tried, since root may read the file
         // whatever its mode says.
         return geteuid() != 0 && ::chmod(file.c_str(), 0) == 0;
       },
       "Access is denied"},
      {"larger than the registry reads",
       [&] {
         registry.Root().Write("registry.reg", text);
         return ::truncate(file.c_str(), static_cast<off_t>(platform::files::kDocumentLimit) + 1) == 0;
       },
       "The file is larger than a file of its kind may be"},
      {"without permission to read it",
       [&] {
         registry.Root().Write("registry.reg", text);
         return geteuid() != 0 && ::chmod(file.c_str(), 0) == 0;  // root reads it all the same
       },
       "Access is denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file);
    std::filesystem::remove_all(registry.Root().HostFolder() + "/data");
    if (!c.lay()) {
      std::printf("skipped: a file the tests can't read is made only when they do not run as root\n");
      continue;
    }
    const bool link = std::filesystem::is_symlink(file);
    reg::Reload();
    const std::string before = registry.Root().Read("registry.reg");
    UnwrittenLog unwritten;
    // Unlike a change that merely can't be saved, one made while the file can't be read is not
    // kept in memory either: Album can't be opened afterwards. Taking such changes in would later
    // mean writing a file that lacks the content nobody could read.
    EXPECT_EQ(reg::WriteDword(reg::kLocalMachine, u"Album", u"New", 1), reg::kRegistryIoFailed);
    EXPECT_EQ(CreateAndClose(u"Album\\Sub"), reg::kRegistryIoFailed);
    reg::Key key = nullptr;
    EXPECT_EQ(reg::OpenKey(reg::kLocalMachine, u"Album", &key), reg::kFileNotFound) << "no change is made";
    EXPECT_EQ(registry.Root().Read("registry.reg"), before) << "the file is left as it is";
    EXPECT_EQ(std::filesystem::is_symlink(file), link) << "a link stays a link";
    const std::vector<std::string> told = unwritten.Take();
    // The two refused changes give two reports, and the failed OpenKey gives none, as it changes
    // nothing. Here the same words are repeated for each change.
    ASSERT_EQ(told.size(), 2u) << "each change is told";
    EXPECT_EQ(told[0], told[1]) << "in the same words";
    EXPECT_EQ(told[0].rfind("cannot ", 0), 0u) << told[0];
    EXPECT_NE(told[0].find(file + ": " + c.why), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("; the file is left as it is"), std::string::npos) << told[0];
    ::chmod(file.c_str(), 0600);
  }
  // Once the file can be read, changes are written again.
  std::filesystem::remove(file);
  registry.Root().Write("registry.reg", text);
  // No Reload comes first: the write itself has to see that a readable file is there now and take
  // in its values, or "Kept" would be gone after the next reload.
  EXPECT_EQ(reg::WriteDword(reg::kLocalMachine, u"Album", u"New", 1), reg::kSuccess);
  reg::Reload();
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Device", u"Kept"), 1u);
  EXPECT_EQ(reg::ReadDword(reg::kLocalMachine, u"Album", u"New"), 1u);
}

TEST_F(Registry, TheFileAndItsLockArePrivateAndAWriterWaitsForTheLockOnlySoLong) {
  const std::string lock = registry.Root().HostFolder() + "/registry.reg.lock";
  registry.Root().Write("registry.reg.lock", "");
  ::chmod(lock.c_str(), 0644);  // as an earlier writer left it
  registry.SetDword(reg::kLocalMachine, u"Software", u"A", 1);
  struct stat info;
  for (const std::string& file : {lock, registry.Root().HostFolder() + "/registry.reg"}) {
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The lock file was laid with mode 0644, so finding 0600 shows that a write also narrows the
    // mode of a file that exists already. The mask leaves out the bits for the file's type.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }

  // Another writer holding the lock: this one gives up and says so.
  const int held = ::open(lock.c_str(), O_RDWR);
  // A lock made by flock belongs to the open file and not to the process, so it shuts out the
  // registry's own open of the same file even within this process. The write below therefore waits
  // its full 5000 ms before it fails.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  t7test::CapturedDebugOutput debug;
  EXPECT_EQ(reg::WriteDword(reg::kLocalMachine, u"Software", u"B", 2), reg::kRegistryIoFailed);
  EXPECT_TRUE(debug.Contains("another writer held it for 5000 ms")) << debug.Text();
  ::close(held);

  if (geteuid() != 0) return;  // a lock file of another user can be made only by root
  // Root could open and lock the file all the same, so the refusal below comes from a check of the
  // owner and not from the file's permissions.
  ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
  debug.Clear();
  EXPECT_EQ(reg::WriteDword(reg::kLocalMachine, u"Software", u"C", 3), reg::kRegistryIoFailed);
  EXPECT_TRUE(debug.Contains("registry.reg.lock: it is another user's")) << debug.Text();
}

}  // namespace
