/*
 * Query's public methods mostly forward to QueryImpl, which holds the statement lines, the parsed
 * text, the values, the fetched rows and the position. The parameter text is parsed lazily and
 * kept until the lines or the paramCheck setting change, and a reparse drops the values set so
 * far. open() and execSQL() always close first, so no rows, blobs or column layout of an earlier
 * run remain. Navigation moves `current` and `bof`, and in forward-only mode next() fetches
 * instead of stepping.
 */
#include "framework/db/query.h"

#include <algorithm>
#include <utility>

#include "framework/db/query_p.h"

namespace margivo {

namespace detail {

const ParsedText& QueryImpl::parse() {
  // Reparses only when the lines differ from those last parsed or setParamCheck invalidated the
  // parse; a change to sql() after the values are set drops them here.
  if (parsedValid && parsed.lines == sql) return parsed;
  parsed = parseParameters(sql, paramCheck);
  parsedValid = true;
  values.clear();  // the values belong to the text they were set for
  return parsed;
}

void QueryImpl::setValue(const QString& name, ParameterValue value) {
  const ParsedText& p = parse();
  // The colon is optional: ":id", "Id" and "ID" all give the key "ID".
  const QString key = name.startsWith(u':') ? name.mid(1).toUpper() : name.toUpper();
  // The check runs at set time against the current text, so the text must be complete before
  // values are set.
  if (!p.names.contains(key)) {
    throwDatabaseError(DatabaseError::Check::Usage,
                       QStringLiteral("the statement has no parameter :%1").arg(name), p.text);
  }
  values.insert(key, std::move(value));
}

}  // namespace detail

using Kind = detail::ParameterValue::Kind;

Query::Query(Database* database) : impl_(std::make_unique<detail::QueryImpl>()) {
  impl_->database = database;
}

Query::~Query() = default;

void Query::setDatabase(Database* database) {
  close();
  impl_->database = database;
}

Database* Query::database() const noexcept { return impl_->database; }

void Query::setTransaction(Transaction* transaction) noexcept { impl_->transaction = transaction; }

QStringList& Query::sql() noexcept { return impl_->sql; }

const QStringList& Query::sql() const noexcept { return impl_->sql; }

void Query::setString(const QString& name, const QString& value) {
  impl_->setValue(name, {Kind::Text, value, 0, 0});
}

void Query::setFloat(const QString& name, double value) {
  impl_->setValue(name, {Kind::Float, QString(), value, 0});
}

void Query::setInteger(const QString& name, qint64 value) {
  impl_->setValue(name, {Kind::Integer, QString(), 0, value});
}

void Query::setDate(const QString& name, TDateTime value) {
  impl_->setValue(name, {Kind::Date, QString(), value, 0});
}

void Query::setNull(const QString& name) { impl_->setValue(name, detail::ParameterValue()); }

void Query::open() {
  close();
  impl_->run(true, impl_->unidirectional);
  impl_->active = true;
  impl_->current = 0;
  impl_->bof = true;
}

void Query::execSQL() {
  close();
  // Runs without a result; the first close() means a throwing run still leaves the query inactive,
  // and the second leaves it inactive on success too.
  impl_->run(false, false);
  close();
}

void Query::close() noexcept {
  impl_->endStream();
  impl_->active = false;
  impl_->rows.clear();
  impl_->blobs.clear();
  impl_->layout.reset();
  impl_->current = 0;
  impl_->bof = true;
}

bool Query::active() const noexcept { return impl_->active; }

bool Query::isEmpty() const noexcept { return recordCount() == 0; }

int Query::recordCount() const noexcept {
  if (!impl_->active) return 0;
  // Forward only, this counts the rows fetched so far, not the result's size.
  return int(impl_->streaming ? impl_->fetched : impl_->rows.count());
}

// Reading forward only, the query cannot go back: first() on the first row
// (or on an empty result) is all it can do.
void Query::first() noexcept {
  // Forward only, once past the first row there is no going back, so the call does nothing.
  if (impl_->streaming && impl_->current != 0) return;
  impl_->current = 0;
  impl_->bof = true;
}

void Query::last() noexcept {
  if (impl_->streaming) return;
  // On 5 rows current becomes 4; on an empty result it stays 0 with bof set.
  impl_->current = std::max<qsizetype>(0, recordCount() - 1);
  impl_->bof = recordCount() == 0;
}

void Query::next() {
  detail::QueryImpl& q = *impl_;
  if (q.streaming) {
    if (!q.active || q.current >= recordCount()) return;
    try {
      q.fetchStreamRow();
    } catch (...) {
      close();
      throw;
    }
    // While the cursor stays open, current is the row just fetched; once the cursor has closed,
    // current equals the count, so eof() is true.
    q.current = recordCount() - (q.cursor.open() ? 1 : 0);
  } else if (q.current < recordCount()) {
    ++q.current;
  }
  q.bof = recordCount() == 0;
}

void Query::prior() noexcept {
  if (impl_->streaming) return;
  const int count = recordCount();
  // From eof, current equals the count, so with 3 rows it steps from 3 to the last row, 2.
  if (impl_->current > count) impl_->current = count;
  if (impl_->current > 0) {
    --impl_->current;
    impl_->bof = count == 0;
  } else {
    impl_->bof = true;
  }
}

bool Query::eof() const noexcept { return impl_->current >= recordCount(); }

// An empty result is always at bof, whatever the flag says.
bool Query::bof() const noexcept { return impl_->bof || recordCount() == 0; }

void Query::setUnidirectional(bool unidirectional) noexcept {
  impl_->unidirectional = unidirectional;
}

bool Query::unidirectional() const noexcept { return impl_->unidirectional; }

void Query::setReadAhead(bool readAhead) noexcept { impl_->readAhead = readAhead; }

void Query::setRowObserver(RowObserver observer) { impl_->rowObserver = std::move(observer); }

void Query::setParamCheck(bool paramCheck) noexcept {
  if (impl_->paramCheck == paramCheck) return;
  impl_->paramCheck = paramCheck;
  // Forces the next parse(), which also drops the values already set.
  impl_->parsedValid = false;
}

}  // namespace margivo
