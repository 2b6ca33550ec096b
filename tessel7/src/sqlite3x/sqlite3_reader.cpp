// sqlite3_reader.cpp - stepping through a command's rows and reading their columns.
#include "SqliteLibrary.h"

#include <cstring>
#include <new>

#include "luart/fastheap.h"
#include "tessel7/sqlite3x/sqlite3x.h"

namespace sqlite3x {

// Steps through the rows of a command's statement and reads their columns. Copies of a reader
// share one statement, and so one position in the rows; the command counts them in m_refs, and the
// last to close resets the statement. Every access goes through checkedCommand, which throws once
// the reader is closed or its command destroyed. Call read and get true before taking column
// values.
sqlite3_reader::sqlite3_reader() = default;

// The cell must still point to a live command here, since it is followed unchecked; executereader
// passes the command's own.
sqlite3_reader::sqlite3_reader(const std::shared_ptr<sqlite3_command*>& command) : m_cmd(command) {
  ++(*m_cmd)->m_refs;
}

sqlite3_reader::sqlite3_reader(const sqlite3_reader& other) : m_cmd(other.m_cmd) {
  if (m_cmd && *m_cmd) ++(*m_cmd)->m_refs;
}

sqlite3_reader& sqlite3_reader::operator=(const sqlite3_reader& other) {
  if (this == &other) return *this;  // closing first would reset the statement under the reader
  close();
  m_cmd = other.m_cmd;
  if (m_cmd && *m_cmd) ++(*m_cmd)->m_refs;
  return *this;
}

sqlite3_reader::~sqlite3_reader() { close(); }

bool sqlite3_reader::read() {
  sqlite3_command* command = checkedCommand();
  if (!command->m_stmt) return false;  // SQL without a statement (only blanks or comments) has no rows
  switch (Sqlite().step(command->m_stmt)) {
    case SQLITE_ROW:
      return true;
    case SQLITE_DONE:
      return false;
    default:
      throw database_error(command->m_con);
  }
}

void sqlite3_reader::reset() {
  sqlite3_command* command = checkedCommand();
  // SQLite's reset returns the error of the last failed step, so after a read that threw this
  // throws again.
  command->check(Sqlite().reset(command->m_stmt));
}

void sqlite3_reader::close() {
  // The result of the reset is ignored: it would only repeat a step's error that read has already
  // thrown, and the destructor, which must not throw, comes through here.
  if (m_cmd && *m_cmd && --(*m_cmd)->m_refs == 0) Sqlite().reset((*m_cmd)->m_stmt);
  m_cmd.reset();
}

sqlite3_command* sqlite3_reader::checkedCommand() const {
  // The first test catches a default-made or closed reader, the second a command that was
  // destroyed first.
  if (!m_cmd || !*m_cmd) throw database_error("reader is closed");
  return *m_cmd;
}

sqlite3_stmt* sqlite3_reader::column(int index) const {
  sqlite3_command* command = checkedCommand();
  // With 3 columns the indexes 0 to 2 pass; with none, every index is refused.
  if (index < 0 || index > command->m_argc - 1) throw std::out_of_range("index out of range");
  return command->m_stmt;
}

int sqlite3_reader::getint(int index) { return Sqlite().column_int(column(index), index); }

int64_t sqlite3_reader::getint64(int index) { return Sqlite().column_int64(column(index), index); }

double sqlite3_reader::getdouble(int index) { return Sqlite().column_double(column(index), index); }

Bstrlib::BString sqlite3_reader::getstring(int index) {
  sqlite3_stmt* stmt = column(index);
  const auto* text = static_cast<const char16_t*>(Sqlite().column_text16(stmt, index));
  if (!text) return Bstrlib::BString();  // a null value
  // The size is asked for after the text, as the text call may convert the value to UTF-16. It is
  // in bytes: 10 bytes make 5 units.
  return Bstrlib::BString(text, Sqlite().column_bytes16(stmt, index) / static_cast<int>(sizeof(char16_t)));
}

int sqlite3_reader::getfirstchar(int index) {
  sqlite3_stmt* stmt = column(index);
  const auto* text = static_cast<const char16_t*>(Sqlite().column_text16(stmt, index));
  return text ? text[0] : 0;
}

blob sqlite3_reader::getblob(int index) {
  sqlite3_stmt* stmt = column(index);
  const void* data = Sqlite().column_blob(stmt, index);
  if (!data) return nullptr;  // a null value or an empty blob
  const int bytes = Sqlite().column_bytes(stmt, index);
  // The library's pointer holds only until the next step, reset or conversion, so the caller gets
  // a copy, released with fast_free.
  auto* copy = static_cast<unsigned char*>(fast_malloc(static_cast<size_t>(bytes)));
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy, data, static_cast<size_t>(bytes));
  return blob(copy, fast_free);
}

Bstrlib::BString sqlite3_reader::getcolname(int index) {
  const auto* name = static_cast<const char16_t*>(Sqlite().column_name16(column(index), index));
  return name ? Bstrlib::BString(name) : Bstrlib::BString();
}

}  // namespace sqlite3x
