// A thin layer over the system's SQLite (libsqlite3): a connection and its
// prepared statements, each closed by its destructor. A failure of SQLite is
// thrown as SqliteError with SQLite's own words; the history's public
// functions catch it and give it back as their error text.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

namespace brunsvoll::history {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  // SQLite's primary result code (SQLITE_BUSY, SQLITE_FULL, ...).
  int code() const { return code_; }
  // Another connection held the file longer than the busy time-out.
  bool busy() const;

 private:
  int code_;
};

class Database {
 public:
  enum class Mode { kRead, kWrite, kCreate };
  // How long a statement waits for a lock another connection holds.
  static constexpr int kBusyTimeoutMs = 10000;

  // Opens `path` (kCreate: made when missing), with the busy time-out set.
  Database(const std::string& path, Mode mode);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs statements that return no rows.
  void Exec(const char* sql);
  // Whether closing writes the log (WAL) back into the database, as SQLite
  // does by default; off for a file that turned out not to be a history.
  void CheckpointOnClose(bool on);
  // The row id of the last insert.
  std::int64_t LastInsert() const;
  // Throws the connection's last error, with `what` before SQLite's words.
  [[noreturn]] void Fail(int code, std::string_view what) const;

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters from 1, as SQLite counts them.
  Statement& Bind(int i, std::int64_t value);
  Statement& Bind(int i, double value);
  Statement& Bind(int i, std::string_view text);
  Statement& Bind(int i, std::nullopt_t);
  template <typename T>
  Statement& Bind(int i, const std::optional<T>& value) {
    return value ? Bind(i, *value) : Bind(i, std::nullopt);
  }
  // The next row: true while there is one. Throws on failure.
  bool Step();
  // Runs it to its end (a statement that returns no rows) and resets it.
  void Run();
  // Ready to run again, its read lock given back; the bindings stay.
  void Reset();

  bool IsNull(int column) const;
  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::optional<double> OptReal(int column) const;
  std::optional<std::int64_t> OptInt(int column) const;
  std::string Text(int column) const;

 private:
  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction (BEGIN IMMEDIATE), rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(Database& db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void Commit();

 private:
  Database& db_;
  bool open_ = true;
};

// Runs `work` again while another connection holds the file beyond the busy
// time-out, or would have deadlocked with this one (SQLite then gives up at
// once): up to `attempts` tries, a little longer apart each time. Any other
// failure, and the last, is thrown.
template <typename Work>
auto Retrying(Work work, int attempts = 5) {
  for (int attempt = 1;; ++attempt) {
    try {
      return work();
    } catch (const SqliteError& e) {
      if (!e.busy() || attempt == attempts) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + 150 * attempt));
  }
}

}  // namespace brunsvoll::history
