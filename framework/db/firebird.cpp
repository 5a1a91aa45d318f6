#include "framework/db/firebird_p.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/db/encoding_p.h"
#include "framework/db/fbclient.h"
#include "framework/db/sqltext_p.h"

namespace margivo {

DatabaseError::DatabaseError(const QString& message, Kind kind)
    : DatabaseError(message, kind, Facts{}) {}

DatabaseError::DatabaseError(const QString& message, Kind kind, Facts facts)
    : std::runtime_error(message.toStdString()),
      kind_(kind),
      facts_(std::make_shared<const Facts>(std::move(facts))) {}

const EngineError* DatabaseError::find(std::intptr_t code) const noexcept {
  for (const EngineError& e : facts_->engine) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

bool DatabaseError::hasCode(std::intptr_t code) const noexcept { return find(code) != nullptr; }

QString DatabaseError::argumentAfter(std::intptr_t code) const {
  const std::vector<EngineError>& engine = facts_->engine;
  for (std::size_t i = 0; i + 1 < engine.size(); ++i) {
    if (engine[i].code == code && !engine[i + 1].arguments.isEmpty())
      return engine[i + 1].arguments.front();
  }
  return QString();
}

namespace detail {

Firebird::IMaster* master() {
  static Firebird::IMaster* const instance = firebirdMaster();
  return instance;
}

Firebird::IUtil* util() {
  static Firebird::IUtil* const instance = master()->getUtilInterface();
  return instance;
}

QString statusMessage(Firebird::IStatus* status) {
  // formatStatus copies at most the buffer's size and returns what it
  // copied, with no terminating zero when the text fills the buffer: a
  // text that fills it may be cut, so it is formatted again into a larger
  // one. Messages quote paths and statements of any length; past
  // kMaxStatusText the text is cut, never read beyond its buffer.
  constexpr std::size_t kFirstSize = 4096;
  constexpr std::size_t kMaxStatusText = std::size_t(1) << 20;
  std::vector<char> buffer(kFirstSize);
  for (;;) {
    const unsigned copied = util()->formatStatus(buffer.data(), unsigned(buffer.size()), status);
    const std::size_t length = std::min<std::size_t>(copied, buffer.size());
    if (length < buffer.size() || buffer.size() >= kMaxStatusText) {
      // A zero inside the copied text ends it, as it ends the engine's
      // own formatting.
      const auto end = std::find(buffer.begin(), buffer.begin() + std::ptrdiff_t(length), '\0');
      return decodeText(buffer.data(), std::size_t(end - buffer.begin())).trimmed();
    }
    buffer.assign(buffer.size() * 4, '\0');
  }
}

std::vector<EngineError> engineErrors(Firebird::IStatus* status) {
  std::vector<EngineError> errors;
  if (!(status->getState() & Firebird::IStatus::STATE_ERRORS)) return errors;
  // The error vector: a tag, then its argument (two for a counted string),
  // up to isc_arg_end. Each isc_arg_gds opens an error; the arguments after
  // it fill that error's message.
  for (const intptr_t* v = status->getErrors(); *v != isc_arg_end;) {
    const intptr_t tag = *v++;
    if (tag == isc_arg_gds) {
      errors.push_back({*v++, {}});
      continue;
    }
    QString argument;
    switch (tag) {
      case isc_arg_string:
      case isc_arg_interpreted: {
        const char* text = reinterpret_cast<const char*>(*v);
        argument = text != nullptr ? decodeText(text, std::strlen(text)) : QString();
        break;
      }
      case isc_arg_cstring:
        argument = decodeText(reinterpret_cast<const char*>(v[1]), std::size_t(v[0]));
        ++v;
        break;
      case isc_arg_sql_state:
        ++v;  // the SQLSTATE says nothing the codes do not
        continue;
      default:  // a number, or the system's error code
        argument = QString::number(*v);
        break;
    }
    ++v;
    if (!errors.empty()) errors.back().arguments << argument;
  }
  return errors;
}

bool hasErrorCode(Firebird::IStatus* status, intptr_t code) noexcept {
  if (!(status->getState() & Firebird::IStatus::STATE_ERRORS)) return false;
  // The error vector: a tag, then its argument (two for a counted string),
  // up to isc_arg_end. The error sought may come wrapped in other errors.
  for (const intptr_t* v = status->getErrors(); *v != isc_arg_end;) {
    const intptr_t tag = *v++;
    if (tag == isc_arg_gds && *v == code) return true;
    v += tag == isc_arg_cstring ? 2 : 1;
  }
  return false;
}

bool isCancelled(Firebird::IStatus* status) noexcept { return hasErrorCode(status, isc_cancelled); }

void throwDatabaseError(const QString& message, const QString& statement, DatabaseError::Kind kind,
                        DatabaseError::Facts facts) {
  const QString line = firstLineOf(statement);
  facts.statement = line;
  if (line.isEmpty()) throw DatabaseError(message, kind, std::move(facts));
  throw DatabaseError(message + QStringLiteral("\nin statement: ") + line, kind, std::move(facts));
}

void throwDatabaseError(const Firebird::FbException& error, const QString& statement) {
  DatabaseError::Facts facts;
  facts.engine = engineErrors(error.getStatus());
  throwDatabaseError(statusMessage(error.getStatus()), statement,
                     isCancelled(error.getStatus()) ? DatabaseError::Kind::Cancelled
                                                    : DatabaseError::Kind::Failure,
                     std::move(facts));
}

void throwDatabaseError(const DatabaseError& error, const QString& statement) {
  throwDatabaseError(error.message(), statement, error.kind(), error.facts());
}

void throwDatabaseError(DatabaseError::Check check, const QString& message,
                        const QString& statement) {
  DatabaseError::Facts facts;
  facts.check = check;
  throwDatabaseError(message, statement, DatabaseError::Kind::Failure, std::move(facts));
}

void rollbackQuietly(Firebird::ITransaction*& transaction) noexcept {
  if (!transaction) return;
  try {
    Status status;
    transaction->rollback(&status);  // releases the interface on success
  } catch (...) {
    transaction->release();
  }
  transaction = nullptr;
}

}  // namespace detail
}  // namespace margivo
