/*
 * Runs a parsed query on its database. QueryImpl::run chooses a transaction: the query's own
 * explicit one, else the database's current one, else a short read-committed one it starts and
 * commits itself. It then prepares or reuses the statement and binds the parameters. After that it
 * either fetches every row into `rows`, leaves a cursor open for streaming, or executes a
 * statement that gives at most one row. readBlobs copies blob contents into `blobs` while the
 * transaction is open. Two guards close a cursor or roll back the short transaction when an
 * exception leaves them open.
 */
#include <utility>

#include "framework/db/database_p.h"
#include "framework/db/query_p.h"
#include "framework/db/readahead_p.h"

namespace margivo::detail {

namespace {

// Closes a cursor that an error left open.
struct CursorGuard {
  Firebird::IResultSet* cursor = nullptr;
  ~CursorGuard() {
    if (!cursor) return;
    // If closing throws, the catch releases the interface instead, so the destructor itself never
    // lets an exception out.
    try {
      Status status;
      cursor->close(&status);
    } catch (...) {
      cursor->release();
    }
  }
};

// Rolls back a short transaction that an error left open.
struct OwnTransactionGuard {
  Firebird::ITransaction* transaction = nullptr;
  ~OwnTransactionGuard() { rollbackQuietly(transaction); }
};

}  // namespace

void QueryImpl::run(bool wantRows, bool stream) {
  const ParsedText& p = parse();
  if (!database || !database->attached()) {
    throwDatabaseError(DatabaseError::Check::NotAttached,
                       QStringLiteral("the query has no attached database"), p.text);
  }
  DatabaseImpl& db = *database->impl();

  Firebird::ITransaction* tra = nullptr;
  OwnTransactionGuard own;
  // An explicit transaction must be active and belong to this query's database; the check runs
  // before anything is prepared.
  if (transaction) {
    if (&transaction->database() != database || !transaction->active()) {
      throwDatabaseError(DatabaseError::Check::Usage,
                         QStringLiteral("the query's transaction is not active on its database"),
                         p.text);
    }
    tra = transaction->impl()->transaction;
  } else if (!wantRows) {
    throwDatabaseError(
        DatabaseError::Check::Usage,
        QStringLiteral("a statement that writes needs an explicit read-write transaction"), p.text);
  } else if (Transaction* current = database->currentTransaction(); current && current->active()) {
    tra = current->impl()->transaction;
  } else {
    // Held by `own` so that any throw before the commit below rolls it back.
    own.transaction = db.startTransaction(TransactionKind::ReadCommitted);
    tra = own.transaction;
  }

  // The observer is told before preparing, so it sees the text even when preparation fails.
  if (db.statementObserver) db.statementObserver(p.text);
  // Held until the run ends: without reuse, letting it go frees it.
  const std::shared_ptr<PreparedStatement> prepared = db.prepare(tra, p.sql, p.text);
  PreparedStatement& statement = *prepared;
  // For example, a prepared statement with three markers and a text that names two throws a Usage
  // error rather than binding a short buffer.
  if (statement.parameters.size() != p.positions.size()) {
    throwDatabaseError(DatabaseError::Check::Usage,
                       QStringLiteral("the statement has %1 parameters, its text names %2")
                           .arg(statement.parameters.size())
                           .arg(p.positions.size()),
                       p.text);
  }
  std::vector<char> input;
  Firebird::IMessageMetadata* inputMetadata = nullptr;
  if (!p.positions.empty()) inputMetadata = bindParameters(p, values, statement, input);
  // With no parameters the input buffer is nullptr, not an empty vector's data pointer.
  void* inputBuffer = input.empty() ? nullptr : input.data();

  // The result state is reset before executing, so an earlier result never mixes with this one.
  layout = statement.layout;
  message.resize(layout->messageLength);
  rows.reset(layout.get());
  blobs.clear();
  try {
    Status status;
    if (statement.hasCursor) {
      if (!wantRows) {
        throwDatabaseError(DatabaseError::Check::Usage,
                           QStringLiteral("the statement returns rows: open it instead"), p.text);
      }
      if (stream) {
        // The cursor stays open between rows, in its transaction; a short
        // transaction of the query's own ends with it.
        streaming = true;
        fetched = 0;
        retained.reset(layout.get());
        if (!fetchStatus) fetchStatus = std::make_unique<Status>();
        cursor.statement = prepared;
        prepared->inUse = true;
        cursor.transaction = tra;
        // The cursor takes over the short transaction and `own` is left empty, so the guard does
        // not roll it back on return.
        cursor.own = std::exchange(own.transaction, nullptr);
        cursor.database = &db;
        cursor.cursor = statement.statement->openCursor(&status, tra, inputMetadata, inputBuffer,
                                                        statement.outputMetadata, 0);
        cursor.attach(&db);
        ++db.stats.executions;
        // Blob contents are read through the attachment as each row
        // arrives, so a result with blobs is fetched row by row here.
        if (readAhead && !layout->hasBlobs) {
          std::function<void(const char*)> observer;
          if (rowObserver) observer = [this](const char* row) { observe(row); };
          cursor.ahead = std::make_unique<ReadAhead>(cursor.cursor, layout->messageLength,
                                                     std::move(observer));
        }
        // The first row is fetched before returning.
        fetchStreamRow();
        return;
      }
      // The guard closes the cursor if a fetch or a blob read throws.
      CursorGuard guard;
      guard.cursor = statement.statement->openCursor(&status, tra, inputMetadata, inputBuffer,
                                                     statement.outputMetadata, 0);
      ++db.stats.executions;
      char* row = message.data();
      // Every row is fetched into the same `message` buffer, then passed to observe and
      // rows.append.
      while (guard.cursor->fetchNext(&status, row) == Firebird::IStatus::RESULT_OK) {
        if (layout->hasBlobs) readBlobs(row, db.attachment, tra);
        observe(row);
        rows.append(row);
      }
      guard.cursor->close(&status);
      // Cleared after a successful close so the guard's destructor does nothing.
      guard.cursor = nullptr;
    } else {
      // EXECUTE PROCEDURE and RETURNING give at most one row.
      const bool output = !layout->columns.empty();
      char* row = output ? message.data() : nullptr;
      statement.statement->execute(&status, tra, inputMetadata, inputBuffer,
                                   output ? statement.outputMetadata : nullptr, row);
      ++db.stats.executions;
      if (output && layout->hasBlobs) readBlobs(row, db.attachment, tra);
      if (output && wantRows) rows.append(row);
    }
    // A streamed run has already returned, so only rows gathered here are counted.
    db.stats.rowsFetched += rows.count();
    if (own.transaction) {
      // Commits only after every step succeeded; clearing the pointer keeps the guard from rolling
      // back a finished transaction.
      own.transaction->commit(&status);  // releases the interface on success
      own.transaction = nullptr;
    }
  } catch (const Firebird::FbException& error) {
    // Any failure leaves the query with no stream, rows, blobs or layout; a Firebird exception is
    // rethrown as a DatabaseError quoting the text.
    endStream();
    rows.clear();
    blobs.clear();
    layout.reset();
    throwDatabaseError(error, p.text);
  } catch (...) {
    endStream();
    rows.clear();
    blobs.clear();
    layout.reset();
    throw;
  }
}

void QueryImpl::readBlobs(char* row, Firebird::IAttachment* attachment,
                          Firebird::ITransaction* transaction) {
  // Blob contents are read while the transaction is still open; the row
  // keeps an index into `blobs` where the database had put the blob's id.
  for (const Column& c : layout->columns) {
    // Skips non-blob columns and null blobs, whose null indicator is nonzero.
    if (c.type != SQL_BLOB || readAt<short>(row, c.nullOffset) != 0) continue;
    ISC_QUAD id = readAt<ISC_QUAD>(row, c.offset);
    Status status;
    Firebird::IBlob* blob = attachment->openBlob(&status, transaction, &id, 0, nullptr);
    QByteArray content;
    try {
      char segment[16384];
      for (;;) {
        unsigned length = 0;
        // Reads in segments of at most 16384 bytes until the blob reports no more data.
        const int result = blob->getSegment(&status, sizeof segment, segment, &length);
        if (result == Firebird::IStatus::RESULT_NO_DATA) break;
        content.append(segment, qsizetype(length));
      }
      blob->close(&status);
    } catch (...) {
      // The blob is released rather than closed on failure, and the error goes on to run's
      // handlers.
      blob->release();
      throw;
    }
    // The 8-byte blob id is overwritten with the index of its content; the third blob read in a
    // run gets index 2.
    writeAt<std::uint64_t>(row, c.offset, blobs.size());
    blobs.push_back(std::move(content));
  }
}

}  // namespace margivo::detail
