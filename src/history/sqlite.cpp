/*
 * Wraps SQLite's C interface in objects that own a connection, a prepared statement or an open
 * transaction. Failed opening, executing, preparing and stepping end in a SqliteError, which
 * Retrying examines through busy(). A Statement and a WriteTransaction keep a reference to their
 * Database, so it has to outlive them.
 */
#include "history/sqlite.h"

#include <sqlite3.h>

namespace brunsvoll::history {

bool SqliteError::busy() const { return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED; }

Database::Database(const std::string& path, Mode mode) {
  const int flags = mode == Mode::kRead     ? SQLITE_OPEN_READONLY
                    : mode == Mode::kCreate ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                            : SQLITE_OPEN_READWRITE;
  // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so only one thread may
  // use it at a time.
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed. The
    // words are copied first, and the closing happens here because a constructor that throws gets
    // no destructor call.
    const std::string words = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(rc & 0xff, words);
  }
  sqlite3_extended_result_codes(db_, 0);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

Database::~Database() {
  if (db_) sqlite3_close_v2(db_);
}

void Database::Exec(const char* sql) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Fail(rc, "");
}

void Database::CheckpointOnClose(bool on) {
  // SQLite's option switches the checkpoint off, hence the reversed value: on = true passes 0.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on ? 0 : 1, nullptr);
}

std::int64_t Database::LastInsert() const { return sqlite3_last_insert_rowid(db_); }

void Database::Fail(int code, std::string_view what) const {
  std::string words = sqlite3_errmsg(db_);
  // When the connection has recorded no error, its message says nothing useful, so the general
  // text for the code is taken.
  if (words == "not an error") words = sqlite3_errstr(code);
  // The mask keeps the primary code: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff is 5 (SQLITE_BUSY), which
  // busy() recognises.
  throw SqliteError(code & 0xff, what.empty() ? words : std::string(what) + ": " + words);
}

Statement::Statement(Database& db, const char* sql) : db_(db) {
  const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr);
  if (rc != SQLITE_OK) db.Fail(rc, "");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int i, std::int64_t value) {
  sqlite3_bind_int64(stmt_, i, value);
  return *this;
}
Statement& Statement::Bind(int i, double value) {
  sqlite3_bind_double(stmt_, i, value);
  return *this;
}
Statement& Statement::Bind(int i, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of HostName()
  // may be gone before the statement runs.
  sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}
Statement& Statement::Bind(int i, std::nullopt_t) {
  sqlite3_bind_null(stmt_, i);
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The reset gives back the locks of the failed statement. The connection keeps the same error,
  // so Fail still finds its words.
  sqlite3_reset(stmt_);
  db_.Fail(rc, "");
}

void Statement::Run() {
  while (Step()) {
  }
  Reset();
}

void Statement::Reset() { sqlite3_reset(stmt_); }

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::Real(int column) const { return sqlite3_column_double(stmt_, column); }
std::optional<double> Statement::OptReal(int column) const {
  return IsNull(column) ? std::nullopt : std::optional<double>(Real(column));
}
std::optional<std::int64_t> Statement::OptInt(int column) const {
  return IsNull(column) ? std::nullopt : std::optional<std::int64_t>(Int(column));
}
std::string Statement::Text(int column) const {
  // The text is fetched before its length, because fetching may convert the value and change the
  // byte count. NULL becomes an empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
              : std::string();
}

// Takes the write lock at once, so waiting for another writer happens here and not midway through
// the work. If it throws, the destructor does not run and nothing is rolled back.
WriteTransaction::WriteTransaction(Database& db) : db_(db) { db.Exec("BEGIN IMMEDIATE"); }

WriteTransaction::~WriteTransaction() {
  // Calls SQLite directly because Exec could throw while another exception is passing through. An
  // error is ignored: SQLite may already have rolled back by itself.
  if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
  // If COMMIT throws, open_ stays true and the destructor rolls back.
  db_.Exec("COMMIT");
  open_ = false;
}

}  // namespace brunsvoll::history
