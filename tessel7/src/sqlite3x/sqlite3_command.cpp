// sqlite3_command.cpp - one prepared statement: binding its parameters and running it.
#include "SqliteLibrary.h"

#include "tessel7/sqlite3x/sqlite3x.h"

namespace sqlite3x {

// Compiles one SQL statement, binds values to its parameters and runs it through readers. Readers
// share the m_self cell, which the destructor sets to null, so a reader that outlives its command
// can tell that it is gone. The execute shortcuts each take a temporary reader and step once; when
// that reader ends, the statement is reset and can be bound and run again.
sqlite3_command::sqlite3_command(sqlite3_connection& connection, const char16_t* sql)
    : m_con(connection), m_stmt(nullptr), m_refs(0), m_argc(0), m_self(std::make_shared<sqlite3_command*>(this)) {
  prepare(sql, -1);
}

sqlite3_command::sqlite3_command(sqlite3_connection& connection, const Bstrlib::BString& sql)
    : m_con(connection), m_stmt(nullptr), m_refs(0), m_argc(0), m_self(std::make_shared<sqlite3_command*>(this)) {
  // The library wants the length in bytes: three UTF-16 units are passed as 6.
  prepare(sql.CStr(), sql.length() * static_cast<int>(sizeof(char16_t)));
}

sqlite3_command::~sqlite3_command() {
  *m_self = nullptr;
  Sqlite().finalize(m_stmt);
}

void sqlite3_command::prepare(const void* sql, int bytes) {
  m_con.checkOpen();
  const void* tail = nullptr;
  // A failed prepare leaves m_stmt null, so nothing leaks when the exception leaves the
  // constructor and the destructor never runs.
  check(Sqlite().prepare16_v2(m_con.getdb(), sql, bytes, &m_stmt, &tail));
  // Zero for a statement that returns no columns; the readers check their column indexes against
  // it.
  m_argc = Sqlite().column_count(m_stmt);
}

void sqlite3_command::check(int result) {
  if (result != SQLITE_OK) throw database_error(m_con);
}

// Parameter indexes start at 1, while the readers' column indexes start at 0.
void sqlite3_command::bind(int index) { check(Sqlite().bind_null(m_stmt, index)); }

void sqlite3_command::bind(int index, int value) { check(Sqlite().bind_int64(m_stmt, index, value)); }

void sqlite3_command::bind(int index, int64_t value) { check(Sqlite().bind_int64(m_stmt, index, value)); }

void sqlite3_command::bind(int index, double value) { check(Sqlite().bind_double(m_stmt, index, value)); }

void sqlite3_command::bind(int index, const char16_t* text, int bytes) {
  // SQLITE_TRANSIENT makes the library copy the text during the call, so the caller's buffer need
  // not last until the statement runs.
  check(Sqlite().bind_text16(m_stmt, index, text, bytes, SQLITE_TRANSIENT));
}

void sqlite3_command::bind(int index, const void* data, int bytes) {
  check(Sqlite().bind_blob(m_stmt, index, data, bytes, SQLITE_TRANSIENT));
}

void sqlite3_command::bind(int index, const Bstrlib::BString& text) {
  bind(index, text.CStr(), text.length() * static_cast<int>(sizeof(char16_t)));
}

sqlite3_reader sqlite3_command::executereader() { return sqlite3_reader(m_self); }

void sqlite3_command::executenonquery() { executereader().read(); }

template <typename T, typename Get>
std::optional<T> sqlite3_command::firstValue(Get get) {
  sqlite3_reader reader = executereader();
  if (!reader.read()) return std::nullopt;
  // The value is taken while the row is still current; the reader's destructor resets the
  // statement afterwards.
  return (reader.*get)(0);
}

std::optional<int> sqlite3_command::executeint() { return firstValue<int>(&sqlite3_reader::getint); }

std::optional<int64_t> sqlite3_command::executeint64() { return firstValue<int64_t>(&sqlite3_reader::getint64); }

std::optional<double> sqlite3_command::executedouble() { return firstValue<double>(&sqlite3_reader::getdouble); }

std::optional<Bstrlib::BString> sqlite3_command::executestring() {
  return firstValue<Bstrlib::BString>(&sqlite3_reader::getstring);
}

// No row, a null value and an empty blob all come back as a null blob.
blob sqlite3_command::executeblob() { return firstValue<blob>(&sqlite3_reader::getblob).value_or(nullptr); }

}  // namespace sqlite3x
