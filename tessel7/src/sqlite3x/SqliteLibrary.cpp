// SqliteLibrary.cpp - loading the SQL library and finding its functions, or the answers of a failed
// call in their place.
#include "SqliteLibrary.h"

#include <string>

#include "../foundation/LibraryEntries.h"
#include "platform/debug.h"
#include "platform/text.h"

namespace sqlite3x {

namespace {

// The library's name as the system's loader knows it (its shared-object name).
constexpr char16_t kLibrary[] = u"libsqlite3.so.0";

}  // namespace

const SqliteLibrary& SqliteLibrary::Get() {
  static const SqliteLibrary library;
  return library;
}

SqliteLibrary::SqliteLibrary() {
  m_handle = platform::library::Load(kLibrary);
  std::string missing;
  if (m_handle) {
#define T7_SQLITE_FIND(name) tessel7::FindEntry(m_handle, "sqlite3_" #name, name, missing);
    T7_SQLITE_FUNCTIONS(T7_SQLITE_FIND)
#undef T7_SQLITE_FIND
    if (!missing.empty()) platform::DebugOutput(u"The SQL library lacks " + platform::Utf8ToUtf16(missing) + u"\n");
  }
  m_loaded = m_handle && missing.empty();
  if (!m_loaded) {
#define T7_SQLITE_FAIL(name) tessel7::FailEntry(name);
    T7_SQLITE_FUNCTIONS(T7_SQLITE_FAIL)
#undef T7_SQLITE_FAIL
  }
}

}  // namespace sqlite3x
