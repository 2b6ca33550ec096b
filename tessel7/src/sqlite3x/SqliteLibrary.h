// SqliteLibrary.h - the embedded SQL database's library (SQLite), loaded when the first database is
// opened rather than linked, so a process that opens none never maps it. Every call of the wrapper
// into the library goes through the entries here. The first Get, on any thread, loads the library,
// which stays for the life of the process. When it can't be loaded, or lacks a function, the reason
// goes to the debug output once and every entry answers as a failed call does (LibraryEntries.h):
// opening a database then fails, and nothing else is called without an open database.
#pragma once

#include <sqlite3.h>

#include "tessel7/foundation/LibraryEntries.h"

namespace sqlite3x {

// The library's functions that the wrapper calls, each named as in SQLite without its prefix.
#define T7_SQLITE_FUNCTIONS(X)                                                                                  \
  X(bind_blob) X(bind_double) X(bind_int64) X(bind_null) X(bind_text16) X(busy_timeout) X(close) X(close_v2)    \
  X(column_blob) X(column_bytes) X(column_bytes16) X(column_count) X(column_double) X(column_int)                \
  X(column_int64) X(column_name16) X(column_text16) X(errmsg) X(finalize) X(last_insert_rowid) X(open16)        \
  X(prepare16_v2) X(reset) X(step)

// Loaded() says whether the library was loaded (else every entry answers as a failed call).
class SqliteLibrary : public tessel7::LibraryOnDemand {
 public:
  // The entries, the library loaded by the first call.
  static const SqliteLibrary& Get();

#define T7_SQLITE_ENTRY(name) decltype(&::sqlite3_##name) name = nullptr;
  T7_SQLITE_FUNCTIONS(T7_SQLITE_ENTRY)
#undef T7_SQLITE_ENTRY

 private:
  SqliteLibrary();
};

// The entries, as the wrapper's sources call them.
inline const SqliteLibrary& Sqlite() { return SqliteLibrary::Get(); }

}  // namespace sqlite3x
