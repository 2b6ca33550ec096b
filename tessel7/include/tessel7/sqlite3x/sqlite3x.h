// sqlite3x.h - a small class wrapper over the embedded SQL database, for the shell's other modules.
// Paths and SQL are UTF-16; paths are device paths (":memory:" and "" keep the database's meaning of
// a memory and a temporary database). A connection opens a database; a command prepares one statement on it,
// binds its parameters (numbered from 1; text and blobs are copied by the database) and runs it;
// readers step through its rows and share their command, whose statement is reset when the last
// reader closes, so the command can run again; a transaction rolls back unless committed.
// Failures throw: database_error (a std::runtime_error) with a fixed message or the database's own,
// and std::out_of_range for a column index outside the row. Build SQL with bound parameters, never
// by pasting values into its text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite3x {

class sqlite3_connection;
class sqlite3_command;

// A blob's bytes, a copy from the fast heap (get_pointer_size gives its length); null when the
// column held no bytes.
using blob = std::shared_ptr<unsigned char[]>;

class TESSEL7_API database_error : public std::runtime_error {
 public:
  explicit database_error(const char* message);
  // The connection's current error message.
  explicit database_error(sqlite3_connection& connection);
};

class TESSEL7_API sqlite3_connection {
 public:
  sqlite3_connection();
  explicit sqlite3_connection(const char16_t* path);
  explicit sqlite3_connection(const Bstrlib::BString& path);
  ~sqlite3_connection();  // closes an open database, ignoring failures
  sqlite3_connection(const sqlite3_connection&) = delete;
  sqlite3_connection& operator=(const sqlite3_connection&) = delete;

  // Opens the database at the path (a database already open is closed first). Throws
  // "unable to open database", and then no database is open.
  void open(const char16_t* path);
  void open(const Bstrlib::BString& path);
  // Nothing when no database is open; throws the database's message when it can't be closed.
  void close();
  sqlite3* getdb() const { return m_db; }

  // These throw "database is not open" without a database.
  int64_t insertid();
  void setbusytimeout(int milliseconds);
  void executenonquery(const char16_t* sql);
  void executenonquery(const Bstrlib::BString& sql);
  std::optional<int> executeint(const char16_t* sql);
  std::optional<int> executeint(const Bstrlib::BString& sql);
  std::optional<int64_t> executeint64(const char16_t* sql);
  std::optional<int64_t> executeint64(const Bstrlib::BString& sql);
  std::optional<double> executedouble(const char16_t* sql);
  std::optional<double> executedouble(const Bstrlib::BString& sql);
  std::optional<Bstrlib::BString> executestring(const char16_t* sql);
  std::optional<Bstrlib::BString> executestring(const Bstrlib::BString& sql);
  blob executeblob(const char16_t* sql);
  blob executeblob(const Bstrlib::BString& sql);

 private:
  friend class sqlite3_command;
  void checkOpen() const;

  sqlite3* m_db;
};

// Steps through the rows of a command. Copies share the command; the default reader is closed, and
// so is a reader whose command has been destroyed.
class TESSEL7_API sqlite3_reader {
 public:
  sqlite3_reader();
  sqlite3_reader(const sqlite3_reader& other);
  sqlite3_reader& operator=(const sqlite3_reader& other);
  ~sqlite3_reader();  // close

  // True for a row, false when done.
  bool read();
  void reset();
  void close();

  // Columns of the current row, numbered from 0.
  int getint(int index);
  int64_t getint64(int index);
  double getdouble(int index);
  Bstrlib::BString getstring(int index);
  int getfirstchar(int index);  // the first UTF-16 unit, 0 for empty text
  blob getblob(int index);
  Bstrlib::BString getcolname(int index);

 private:
  friend class sqlite3_command;
  explicit sqlite3_reader(const std::shared_ptr<sqlite3_command*>& command);
  sqlite3_command* checkedCommand() const;  // throws "reader is closed"
  sqlite3_stmt* column(int index) const;    // also throws "index out of range"

  std::shared_ptr<sqlite3_command*> m_cmd;  // the command, null once it is destroyed
};

// One prepared statement. Its connection must outlive it; readers left open when it goes are closed.
class TESSEL7_API sqlite3_command {
 public:
  sqlite3_command(sqlite3_connection& connection, const char16_t* sql);
  sqlite3_command(sqlite3_connection& connection, const Bstrlib::BString& sql);
  ~sqlite3_command();
  sqlite3_command(const sqlite3_command&) = delete;
  sqlite3_command& operator=(const sqlite3_command&) = delete;

  void bind(int index);  // null
  void bind(int index, int value);
  void bind(int index, int64_t value);
  void bind(int index, double value);
  void bind(int index, const char16_t* text, int bytes);
  void bind(int index, const void* data, int bytes);
  void bind(int index, const Bstrlib::BString& text);

  sqlite3_reader executereader();
  void executenonquery();
  // Column 0 of the first row, or nothing when there is no row.
  std::optional<int> executeint();
  std::optional<int64_t> executeint64();
  std::optional<double> executedouble();
  std::optional<Bstrlib::BString> executestring();
  blob executeblob();

 private:
  friend class sqlite3_reader;
  void prepare(const void* sql, int bytes);
  void check(int result);  // throws the database's message for a non-zero result
  template <typename T, typename Get>
  std::optional<T> firstValue(Get get);

  sqlite3_connection& m_con;
  sqlite3_stmt* m_stmt;
  unsigned m_refs;  // open readers
  int m_argc;       // result columns
  std::shared_ptr<sqlite3_command*> m_self;  // what readers hold; cleared when the command goes
};

class TESSEL7_API sqlite3_transaction {
 public:
  // With `start`, begins at once.
  explicit sqlite3_transaction(sqlite3_connection& connection, bool start = true);
  ~sqlite3_transaction();  // rolls back a transaction still open, swallowing failures
  sqlite3_transaction(const sqlite3_transaction&) = delete;
  sqlite3_transaction& operator=(const sqlite3_transaction&) = delete;

  void begin();
  void commit();
  void rollback();

 private:
  sqlite3_connection& m_con;
  bool m_intrans;
};

}  // namespace sqlite3x
