// One attachment to a Firebird database, and its transactions.
//
// Every statement is prepared in SQL dialect 1, the ERP's dialect: string
// constants are written in double quotes ("S") and DATE holds a date and a
// time of day. The attachment asks for no character set, so text travels as
// the bytes the database stores (see query.h for how they are decoded).
//
// Threads. A Database and everything on it (transactions, queries) belong to
// the thread that uses them; only cancel() may be called from another one.
//
// Transactions. Nothing stays open between uses. A query that is given no
// transaction runs in the attachment's current read scope when one is open
// (a refresh reads through one consistent snapshot), and otherwise in a short
// read-only read-committed transaction of its own that ends as soon as the
// rows are fetched. The program never writes to the ERP database: writing
// needs an explicit Transaction of kind ReadWrite, which only the sample
// database tools and the tests use.
//
// Statements are prepared once per attachment: Database keeps them by text
// and reuses them until it detaches (unless told otherwise, see
// setReusesStatements()).
//
// Errors: every method that is not noexcept may throw DatabaseError, whose
// message holds the database's own message and, where a statement failed,
// that statement's first line, and whose facts() keep the same as data: the
// engine's error codes with their arguments, the database named, the
// statement. An operation stopped by cancel() throws one whose cancelled()
// is true.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace margivo {

// One error of the engine's status vector: its code (an isc_* number of
// Firebird's iberror.h) and the texts and numbers that fill its message, in
// their order. The codes, unlike the messages, never change with the
// wording or the language of the client's messages file.
struct EngineError {
  std::intptr_t code = 0;
  QStringList arguments;
  bool operator==(const EngineError&) const = default;
};

class DatabaseError : public std::runtime_error {
 public:
  enum class Kind {
    Failure,    // the database refused or failed the operation
    Cancelled,  // Database::cancel() stopped it
    // attach(): the file is open in another engine that keeps it to itself,
    // as a Firebird server does with the files it serves; the embedded
    // engine can then reach it only through that server.
    FileInUse,
  };
  // What the program itself refused before the engine was asked; the
  // engine's own errors are Check::None with their codes in Facts::engine.
  enum class Check {
    None,
    NotAttached,      // there was no attachment to use
    TextTooLong,      // a text parameter (object) of length bytes, over limit
    NoDatabasePath,   // the settings name no database (CaminhoBanco)
    UnknownProtocol,  // the settings name a protocol (object) the program does not know
    Usage,            // a statement used against its own rules (a column or parameter it lacks)
    NoAnswer,         // the server took the connection and said nothing for length seconds
  };
  // The failure as data, beside the message.
  struct Facts {
    std::vector<EngineError> engine;  // outermost first; empty for the program's own checks
    Check check = Check::None;
    bool attaching = false;              // the failure was an attempt to attach (or create)
    QString database;                    // the database name an attach was given
    QString statement;                   // the first line of the statement that failed
    QString object;                      // the parameter or setting value a Check names
    std::int64_t length = 0, limit = 0;  // TextTooLong: bytes sent, bytes allowed
    QString branch;  // the branch whose name was being read (NomeFilial); empty otherwise
  };
  explicit DatabaseError(const QString& message, Kind kind = Kind::Failure);
  DatabaseError(const QString& message, Kind kind, Facts facts);
  QString message() const { return QString::fromUtf8(what()); }
  Kind kind() const noexcept { return kind_; }
  bool cancelled() const noexcept { return kind_ == Kind::Cancelled; }
  const Facts& facts() const noexcept { return *facts_; }
  // Whether the engine's errors include `code` (isc_...).
  bool hasCode(std::intptr_t code) const noexcept;
  // The error with `code`, or nullptr when the engine gave none.
  const EngineError* find(std::intptr_t code) const noexcept;
  // What the engine names after the error `code`: the first argument of
  // the error that follows it (a missing table or column is named in the
  // isc_random right after isc_dsql_relation_err or isc_dsql_field_err);
  // empty when there is none.
  QString argumentAfter(std::intptr_t code) const;

 private:
  Kind kind_;
  std::shared_ptr<const Facts> facts_;
};

class Database;
namespace detail {
struct DatabaseImpl;
struct TransactionImpl;
}  // namespace detail

enum class TransactionKind {
  // read, read_committed, rec_version, nowait: single look-ups.
  ReadCommitted,
  // read, concurrency (snapshot), nowait: one consistent view for a refresh.
  Snapshot,
  // write, concurrency, wait: the sample database tools and tests only.
  ReadWrite,
};

// A started transaction; rolled back when destroyed without commit().
// REQUIRES: the Database outlives it.
class Transaction {
 public:
  Transaction(Database& database, TransactionKind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();
  void rollback() noexcept;
  bool active() const noexcept;
  TransactionKind kind() const noexcept;
  Database& database() const noexcept;
  detail::TransactionImpl* impl() const noexcept { return impl_.get(); }

 private:
  Database& database_;
  TransactionKind kind_;
  std::unique_ptr<detail::TransactionImpl> impl_;
};

// Counters of the work done on an attachment, for benchmarks and diagnostics.
struct DatabaseStats {
  std::uint64_t prepares = 0;    // statements prepared (cache misses, or every run without reuse)
  std::uint64_t executions = 0;  // statements executed
  std::uint64_t rowsFetched = 0;
  std::uint64_t transactions = 0;  // transactions started (short ones included)
};

class Database {
 public:
  Database();
  ~Database();  // detaches
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Lets the client library install its handlers of SIGINT and SIGTERM
  // (it does so at its first attach, and they shut the library down from a
  // thread of its own, which crashes a program that goes on or exits) and
  // puts the program's back at once, with the signals held meanwhile: a
  // signal at any later moment reaches only the program's handler. Loads
  // the library; does nothing when it cannot be loaded (the first real use
  // reports that). REQUIRES: called on the main thread at start, after the
  // program's handlers are installed (sinais.h) and before any other
  // thread that has the signals unblocked is started.
  static void primeClientSignals() noexcept;

  // How long an attach through a server waits for the server's first
  // answer once the connection is accepted (the client's own default is
  // three minutes).
  static constexpr int kConnectTimeoutSeconds = 20;

  // Attaches to `name` ("/path/file.fdb" for the embedded engine,
  // "host:/path" or "host/port:/path" through a server) with the user name
  // and password in the parameter block, and kConnectTimeoutSeconds.
  void attach(const QString& name, const QString& user, const QString& password);
  // Frees the prepared statements, rolls back what is still open, detaches.
  void detach() noexcept;
  bool attached() const noexcept;
  QString name() const;

  // Stops the operation running on the attachment now, from any thread
  // (another thread, a close handler on the GUI thread; not a POSIX signal
  // handler). The open(), next(), execSQL() or commit running on the owning
  // thread ends with a DatabaseError whose cancelled() is true, and so does
  // the next() of a forward-only query whose rows a thread of its own was
  // fetching ahead. The attachment, its transactions and its prepared
  // statements stay usable. When nothing runs at that moment nothing is
  // stopped, and the next operation runs as usual: a caller that wants a
  // whole piece of work to end tells the work so too, and may cancel again
  // until it has. Does nothing when not attached.
  void cancel() noexcept;
  // Ends the attachment's connection now, from any thread but a signal
  // handler: the operation under way on the owning thread fails at once,
  // and so does every later one until detach(). For a program that is
  // ending, when a cancel() was not enough (a server may go on with a large
  // sort before it looks at the cancel request).
  void abort() noexcept;

  // Creates a new dialect 1 database file (no default character set) and
  // leaves this object attached to it. Tools and tests only.
  void create(const QString& path, const QString& user, const QString& password);
  // Deletes the attached database file and detaches. Tests only (a file
  // that a server serves can only be removed through it).
  void drop();

  // Runs one statement (DDL or DML) in its own ReadWrite transaction and
  // commits it. Tools and tests only.
  void executeImmediate(const QString& sql);
  // Runs a script of statements separated by ';' (outside string literals and
  // comments), committing after each one. Tools and tests only.
  void executeScript(const QString& script);

  // The transaction that queries without one of their own use; nullptr when
  // none is set. See ReadScope.
  Transaction* currentTransaction() const noexcept;
  void setCurrentTransaction(Transaction* transaction) noexcept;

  // Whether statements are kept prepared by text and reused by every query
  // of the attachment (default true). When false, every statement run is
  // prepared anew and freed when done (for forward-only reading, when its
  // cursor closes), as a program that sets a query's text and opens it each
  // time works; the statements kept so far are freed (those with an open
  // cursor when it closes).
  void setReusesStatements(bool reuse) noexcept;
  bool reusesStatements() const noexcept;

  // Calls `observer` with the text of every statement a query on this
  // attachment runs, before it runs, on the owning thread (empty: none).
  // For checks of what a piece of work reads.
  void setStatementObserver(std::function<void(const QString& sql)> observer);

  DatabaseStats stats() const noexcept;
  detail::DatabaseImpl* impl() const noexcept { return impl_.get(); }

 private:
  void open(const QString& name, const QString& user, const QString& password, bool creating);
  std::unique_ptr<detail::DatabaseImpl> impl_;
};

// Opens a read-only snapshot transaction and makes it the attachment's
// current one for its lifetime; commits it when destroyed (or at end()).
// Used around a whole refresh so every look-up sees the same data.
class ReadScope {
 public:
  explicit ReadScope(Database& database);
  ~ReadScope();
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;
  void end();  // commits now; may throw DatabaseError

 private:
  Database& database_;
  Transaction* previous_;
  std::unique_ptr<Transaction> transaction_;
};

}  // namespace margivo
