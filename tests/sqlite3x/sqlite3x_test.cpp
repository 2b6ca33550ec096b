// Tests of the database wrapper: a round trip through every bind type, the messages of failing
// statements and of misuse, single-value queries, readers sharing a command, and transactions.
#include "tessel7/sqlite3x/sqlite3x.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "luart/fastheap.h"
#include "support/TempDeviceRoot.h"

using namespace sqlite3x;

namespace {

// Runs connections, commands, readers and transactions against a small in-memory table, with SQL
// and text passed as UTF-16. The fixture seeds three rows before each test, and the tests that
// count, order or reset rows build on that known content. Failures are checked by the text of the
// exception, and returned strings are turned into std::u16string for comparison. Bound parameters
// are numbered from 1 but result columns from 0, so parameter 5 of the round trip is read back as
// column 4.
std::u16string Text(const Bstrlib::BString& s) { return s.CStr(); }

// The message of the database_error that `action` throws.
std::string ErrorOf(const std::function<void()>& action) {
  // Only database_error is caught, so an exception of another type passes through to the caller.
  // An action that succeeds yields a placeholder that equals none of the expected messages.
  try {
    action();
  } catch (const database_error& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

class Sqlite3x : public ::testing::Test {
 protected:
  void SetUp() override {
    db.open(u":memory:");
    db.executenonquery(u"create table t(k integer primary key, v text unique)");
    // SQLite numbers an omitted integer primary key itself, so the rows get k = 1, 2 and 3 in this
    // order.
    db.executenonquery(u"insert into t(v) values('one'), ('two'), ('three')");
  }

  sqlite3_connection db;
};

}  // namespace

TEST_F(Sqlite3x, RoundTripThroughEveryBindType) {
  // The columns have no declared type, so SQLite converts nothing on insert and each value keeps
  // the storage class it was bound with.
  db.executenonquery(u"create table every(n, i, i64, d, txt, bin, bstr, empty)");
  // Zero bytes at the start and the end show that the length, not a terminator, decides how much
  // is stored.
  const unsigned char bytes[] = {0, 1, 0x7F, 0xFF, 0};
  const std::u16string text = u"h\u00e9llo \u4e16\u754c";
  {
    sqlite3_command insert(db, Bstrlib::BString(u"insert into every values(?, ?, ?, ?, ?, ?, ?, ?)"));
    // Binding an index without a value stores null, which is read back below as an empty string
    // and as a null blob.
    insert.bind(1);
    insert.bind(2, -5);
    insert.bind(3, int64_t{1} << 40);
    insert.bind(4, 2.5);
    // The length is in bytes: the text has 8 UTF-16 units, so 16 is passed.
    insert.bind(5, text.c_str(), static_cast<int>(text.size() * 2));
    insert.bind(6, static_cast<const void*>(bytes), static_cast<int>(sizeof bytes));
    insert.bind(7, Bstrlib::BString(u"from a BString"));
    insert.bind(8, u"", 0);
    insert.executenonquery();
  }
  // The fixture's last insert had rowid 3, so 1 can only come from the first row of the new table.
  EXPECT_EQ(db.insertid(), 1);

  sqlite3_command select(db, u"select * from every");
  sqlite3_reader row = select.executereader();
  ASSERT_TRUE(row.read());
  EXPECT_EQ(Text(row.getcolname(0)), u"n");
  EXPECT_EQ(Text(row.getcolname(6)), u"bstr");
  EXPECT_EQ(Text(row.getstring(0)), u"");
  EXPECT_EQ(row.getblob(0), nullptr);
  EXPECT_EQ(row.getint64(1), -5);  // an int is stored sign-extended
  EXPECT_EQ(row.getint(1), -5);
  EXPECT_EQ(row.getint64(2), int64_t{1} << 40);
  EXPECT_DOUBLE_EQ(row.getdouble(3), 2.5);
  EXPECT_EQ(Text(row.getstring(4)), text);
  EXPECT_EQ(row.getfirstchar(4), u'h');
  const blob copy = row.getblob(5);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(get_pointer_size(copy.get()), sizeof bytes);
  EXPECT_EQ(std::memcmp(copy.get(), bytes, sizeof bytes), 0);
  EXPECT_EQ(Text(row.getstring(6)), u"from a BString");
  // Empty text has no first character, and 0 is returned in its place.
  EXPECT_EQ(row.getfirstchar(7), 0);
  EXPECT_FALSE(row.read());
}

TEST_F(Sqlite3x, FailingStatementsCarryTheDatabaseMessage) {
  EXPECT_EQ(ErrorOf([&] { db.executenonquery(u"select * from missing"); }), "no such table: missing");
  EXPECT_EQ(ErrorOf([&] { db.executenonquery(u"insert into t(v) values('one')"); }),
            "UNIQUE constraint failed: t.v");
  sqlite3_command command(db, u"select v from t where k = ?");
  // The statement has a single parameter, so 2 is the first index past the end.
  EXPECT_EQ(ErrorOf([&] { command.bind(2, 1); }), "column index out of range");
  // With false the transaction is not begun, so the commit reaches SQLite with nothing to commit.
  EXPECT_EQ(ErrorOf([&] { sqlite3_transaction(db, false).commit(); }),
            "cannot commit - no transaction is active");
}

TEST_F(Sqlite3x, MisuseGetsFixedMessages) {
  sqlite3_connection closed;
  EXPECT_EQ(closed.getdb(), nullptr);
  EXPECT_EQ(ErrorOf([&] { closed.insertid(); }), "database is not open");
  EXPECT_EQ(ErrorOf([&] { closed.setbusytimeout(10); }), "database is not open");
  EXPECT_EQ(ErrorOf([&] { closed.executeint(u"select 1"); }), "database is not open");
  EXPECT_EQ(ErrorOf([&] { sqlite3_command(closed, u"select 1"); }), "database is not open");
  closed.close();  // nothing open: nothing happens

  sqlite3_reader reader;
  EXPECT_EQ(ErrorOf([&] { reader.read(); }), "reader is closed");
  EXPECT_EQ(ErrorOf([&] { reader.reset(); }), "reader is closed");
  EXPECT_EQ(ErrorOf([&] { reader.getint(0); }), "reader is closed");

  {
    sqlite3_command command(db, u"select k, v from t");
    reader = command.executereader();
    ASSERT_TRUE(reader.read());
    // Two columns make 0 and 1 valid; the list tries one below, the first one past, and one far
    // past. The error is std::out_of_range, which ErrorOf does not catch, hence the try block
    // here.
    for (int index : {-1, 2, 1000}) {
      try {
        reader.getstring(index);
        ADD_FAILURE() << "index " << index << " was taken";
      } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "index out of range");
      }
    }
    // The rejected indexes leave the reader on its row.
    EXPECT_EQ(Text(reader.getstring(1)), u"one");
  }
  // The command is gone: its reader is closed, not reading a finalized statement.
  EXPECT_EQ(ErrorOf([&] { reader.getstring(1); }), "reader is closed");
}

TEST_F(Sqlite3x, OpeningFailsCleanlyAndReopeningClosesTheOldDatabase) {
  t7test::TempDeviceRoot root;
  sqlite3_connection failed;
  // SQLite's count covers the whole process, so it is read right before the failing open and
  // compared before anything else is opened.
  const sqlite3_int64 heldBefore = sqlite3_memory_used();
  EXPECT_EQ(ErrorOf([&] { failed.open(u"\\no such folder\\x.db"); }), "unable to open database");
  EXPECT_EQ(failed.getdb(), nullptr);
  EXPECT_EQ(sqlite3_memory_used(), heldBefore);  // the handle of the failed open was released
  EXPECT_EQ(ErrorOf([&] { failed.open(static_cast<const char16_t*>(nullptr)); }), "unable to open database");
  // Nor does a link out of the device root lead to a database outside it.
  std::filesystem::create_symlink(root.HostFolder() + ".outside.db", root.HostFolder() + "/Linked.db");
  EXPECT_EQ(ErrorOf([&] { failed.open(u"\\Linked.db"); }), "unable to open database");
  EXPECT_FALSE(std::filesystem::exists(root.HostFolder() + ".outside.db"));

  // A device path lands under the device root.
  sqlite3_connection file(Bstrlib::BString(u"\\Data.db"));
  file.executenonquery(u"create table x(a)");
  // Outside a transaction the create statement commits at once, so the file has content while the
  // connection is still open.
  EXPECT_FALSE(root.Read("Data.db").empty());

  file.open(u":memory:");  // the file database is closed, and this one is new
  EXPECT_EQ(ErrorOf([&] { file.executenonquery(u"select * from x"); }), "no such table: x");
}

TEST_F(Sqlite3x, SingleValueQueries) {
  // The query yields three rows, and the value comes from the first.
  EXPECT_EQ(db.executeint(u"select k from t order by k"), 1);
  // No matching row gives an empty optional, which stays distinct from a stored 0.
  EXPECT_EQ(db.executeint(Bstrlib::BString(u"select k from t where v = 'none'")), std::nullopt);
  // 3 * 2^32 does not fit in 32 bits, so a value narrowed on the way would differ.
  EXPECT_EQ(db.executeint64(u"select 4294967296 * 3"), int64_t{12884901888});
  EXPECT_EQ(db.executedouble(u"select 0.25"), 0.25);
  EXPECT_EQ(Text(db.executestring(u"select v from t order by k desc").value()), u"three");
  EXPECT_EQ(db.executestring(u"select v from t where 0"), std::nullopt);
  EXPECT_EQ(db.executeblob(u"select x'' where 0"), nullptr);
  const blob one = db.executeblob(u"select x'2A'");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one[0], 0x2A);
  // SQLite compiles a lone comment to no statement at all; this must pass without throwing.
  db.executenonquery(u"  -- only a comment");
}

TEST_F(Sqlite3x, StatementIsResetWhenItsLastReaderCloses) {
  sqlite3_command command(db, u"select v from t order by k");
  sqlite3_reader first = command.executereader();
  ASSERT_TRUE(first.read());
  // The copy shares the statement and its position, so closing one reader must not rewind the
  // other.
  sqlite3_reader second = first;
  second = second;  // assigning a reader to itself keeps it open
  first.close();
  ASSERT_TRUE(second.read());  // not reset: the row after "one"
  EXPECT_EQ(Text(second.getstring(0)), u"two");
  second.reset();
  ASSERT_TRUE(second.read());
  EXPECT_EQ(Text(second.getstring(0)), u"one");
  // Moves off the first row, so that reading "one" again below proves the reset.
  ASSERT_TRUE(second.read());
  second.close();

  sqlite3_reader again = command.executereader();  // the last close reset the statement
  ASSERT_TRUE(again.read());
  EXPECT_EQ(Text(again.getstring(0)), u"one");
}

TEST_F(Sqlite3x, TransactionsCommitOrRollBack) {
  auto count = [&] { return db.executeint(u"select count(*) from t").value(); };
  { sqlite3_transaction idle(db, false); }
  EXPECT_NE(sqlite3_get_autocommit(db.getdb()), 0);  // nothing was begun
  {
    // Begun by its constructor and never committed, so leaving the scope rolls the insert back.
    sqlite3_transaction rolledBack(db);
    db.executenonquery(u"insert into t(v) values('four')");
    // The same connection sees its own uncommitted row: 3 + 1 = 4.
    EXPECT_EQ(count(), 4);
  }
  EXPECT_EQ(count(), 3);
  {
    sqlite3_transaction committed(db);
    // The unique column accepts 'four' again only because the earlier insert was undone.
    db.executenonquery(u"insert into t(v) values('four')");
    committed.commit();
  }
  EXPECT_EQ(count(), 4);
  sqlite3_transaction explicitRollback(db, false);
  explicitRollback.begin();
  db.executenonquery(u"delete from t");
  explicitRollback.rollback();
  // The delete is undone, leaving the three seeded rows and the committed one.
  EXPECT_EQ(count(), 4);
}
