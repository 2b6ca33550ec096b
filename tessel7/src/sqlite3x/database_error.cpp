// database_error.cpp - the wrapper's exception: a fixed message, or the database's own.
#include "SqliteLibrary.h"

#include "tessel7/sqlite3x/sqlite3x.h"

namespace sqlite3x {

namespace {

const char* CurrentMessage(sqlite3_connection& connection) {
  sqlite3* db = connection.getdb();
  return db ? Sqlite().errmsg(db) : "database is not open";
}

}  // namespace

database_error::database_error(const char* message) : std::runtime_error(message) {}

database_error::database_error(sqlite3_connection& connection) : std::runtime_error(CurrentMessage(connection)) {}

}  // namespace sqlite3x
