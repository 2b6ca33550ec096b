// sqlite3_transaction.cpp - begin, commit, and the rollback of a transaction left open.
#include "tessel7/sqlite3x/sqlite3x.h"

namespace sqlite3x {

sqlite3_transaction::sqlite3_transaction(sqlite3_connection& connection, bool start)
    : m_con(connection), m_intrans(false) {
  if (start) begin();
}

sqlite3_transaction::~sqlite3_transaction() {
  if (!m_intrans) return;
  try {
    rollback();
  } catch (...) {
    // A destructor must not throw; the database drops an unfinished transaction on close anyway.
  }
}

void sqlite3_transaction::begin() {
  m_con.executenonquery(u"begin;");
  m_intrans = true;
}

void sqlite3_transaction::commit() {
  m_con.executenonquery(u"commit;");
  m_intrans = false;
}

void sqlite3_transaction::rollback() {
  m_con.executenonquery(u"rollback;");
  m_intrans = false;
}

}  // namespace sqlite3x
