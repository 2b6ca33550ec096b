// sqlite3_connection.cpp - opening and closing a database, and the one-statement shortcuts.
#include "SqliteLibrary.h"

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "tessel7/sqlite3x/sqlite3x.h"

namespace sqlite3x {

namespace {

// Where the database lives on the host: device paths go through the device root (nothing when a
// link leads out of it); the database's own names for a memory database and a temporary one stay as
// they are.
std::optional<std::u16string> HostName(const char16_t* path) {
  const std::u16string name(path);
  if (name.empty() || name == u":memory:") return name;
  const std::optional<std::string> host = platform::files::ConfinedHostPath(name);
  if (!host) return std::nullopt;
  return platform::Utf8ToUtf16(*host);
}

// Prepares the SQL, runs one operation of the command on it and finalizes it.
template <typename Sql, typename Operation>
auto Execute(sqlite3_connection& connection, const Sql& sql, Operation operation) {
  sqlite3_command command(connection, sql);
  return (command.*operation)();
}

}  // namespace

sqlite3_connection::sqlite3_connection() : m_db(nullptr) {}

sqlite3_connection::sqlite3_connection(const char16_t* path) : m_db(nullptr) { open(path); }

sqlite3_connection::sqlite3_connection(const Bstrlib::BString& path) : m_db(nullptr) { open(path); }

sqlite3_connection::~sqlite3_connection() {
  // The _v2 form also lets go of a database whose statements are still alive, once they are gone.
  if (m_db) Sqlite().close_v2(m_db);
}

void sqlite3_connection::open(const char16_t* path) {
  close();
  // Without the library (the reason is on the debug output) no database opens.
  const std::optional<std::u16string> name = path && Sqlite().Loaded() ? HostName(path) : std::nullopt;
  if (!name) throw database_error("unable to open database");
  sqlite3* db = nullptr;
  if (Sqlite().open16(name->c_str(), &db) != SQLITE_OK) {
    Sqlite().close(db);  // a failed open still hands out a handle (or null) that must be released
    throw database_error("unable to open database");
  }
  m_db = db;
}

void sqlite3_connection::open(const Bstrlib::BString& path) { open(path.CStr()); }

void sqlite3_connection::close() {
  if (!m_db) return;
  if (Sqlite().close(m_db) != SQLITE_OK) throw database_error(*this);
  m_db = nullptr;
}

void sqlite3_connection::checkOpen() const {
  if (!m_db) throw database_error("database is not open");
}

int64_t sqlite3_connection::insertid() {
  checkOpen();
  return Sqlite().last_insert_rowid(m_db);
}

void sqlite3_connection::setbusytimeout(int milliseconds) {
  checkOpen();
  if (Sqlite().busy_timeout(m_db, milliseconds) != SQLITE_OK) throw database_error(*this);
}

void sqlite3_connection::executenonquery(const char16_t* sql) {
  Execute(*this, sql, &sqlite3_command::executenonquery);
}
void sqlite3_connection::executenonquery(const Bstrlib::BString& sql) {
  Execute(*this, sql, &sqlite3_command::executenonquery);
}
std::optional<int> sqlite3_connection::executeint(const char16_t* sql) {
  return Execute(*this, sql, &sqlite3_command::executeint);
}
std::optional<int> sqlite3_connection::executeint(const Bstrlib::BString& sql) {
  return Execute(*this, sql, &sqlite3_command::executeint);
}
std::optional<int64_t> sqlite3_connection::executeint64(const char16_t* sql) {
  return Execute(*this, sql, &sqlite3_command::executeint64);
}
std::optional<int64_t> sqlite3_connection::executeint64(const Bstrlib::BString& sql) {
  return Execute(*this, sql, &sqlite3_command::executeint64);
}
std::optional<double> sqlite3_connection::executedouble(const char16_t* sql) {
  return Execute(*this, sql, &sqlite3_command::executedouble);
}
std::optional<double> sqlite3_connection::executedouble(const Bstrlib::BString& sql) {
  return Execute(*this, sql, &sqlite3_command::executedouble);
}
std::optional<Bstrlib::BString> sqlite3_connection::executestring(const char16_t* sql) {
  return Execute(*this, sql, &sqlite3_command::executestring);
}
std::optional<Bstrlib::BString> sqlite3_connection::executestring(const Bstrlib::BString& sql) {
  return Execute(*this, sql, &sqlite3_command::executestring);
}
blob sqlite3_connection::executeblob(const char16_t* sql) { return Execute(*this, sql, &sqlite3_command::executeblob); }
blob sqlite3_connection::executeblob(const Bstrlib::BString& sql) {
  return Execute(*this, sql, &sqlite3_command::executeblob);
}

}  // namespace sqlite3x
