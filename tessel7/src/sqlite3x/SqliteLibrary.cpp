// SqliteLibrary.cpp - loading the SQL library and finding its functions, or the answers of a failed
// call in their place.
#include "SqliteLibrary.h"

#include <string>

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
  Load(
      kLibrary, u"SQL library",
      [this](platform::library::Handle library, std::string& missing) {
#define T7_SQLITE_FIND(name) tessel7::FindEntry(library, "sqlite3_" #name, name, missing);
        T7_SQLITE_FUNCTIONS(T7_SQLITE_FIND)
#undef T7_SQLITE_FIND
      },
      [this] {
#define T7_SQLITE_FAIL(name) tessel7::FailEntry(name);
        T7_SQLITE_FUNCTIONS(T7_SQLITE_FAIL)
#undef T7_SQLITE_FAIL
      });
}

}  // namespace sqlite3x
