// Query's columns by name and number.
#include "framework/db/query.h"
#include "framework/db/query_p.h"
#include "framework/db/sqltext_p.h"

namespace margivo {

// ---------------------------------------------------------------------------
// Finding a column of the result

int Query::fieldCount() const noexcept { return detail::columnCount(*impl_); }

QString Query::fieldName(int index) const {
  // fieldCount() is 0 before a result is open, so any index throws a usage error then.
  if (index < 0 || index >= fieldCount()) {
    detail::throwDatabaseError(DatabaseError::Check::Usage,
                               QStringLiteral("the result has no column number %1").arg(index),
                               impl_->parsed.text);
  }
  return impl_->column(index).name;
}

// The QString overload searches the layout directly, with no memo. It is false while no result is
// open.
bool Query::hasField(const QString& name) const noexcept { return impl_->findColumn(name) >= 0; }

bool Query::hasField(QLatin1StringView name) const noexcept { return impl_->findColumn(name) >= 0; }

// Goes through the memo keyed by the characters' address, which pays off when the same literal is
// passed again.
int Query::fieldIndex(QLatin1StringView name) const noexcept { return impl_->findColumn(name); }

Field Query::fieldByName(const QString& name) const {
  const int index = impl_->findColumn(name);
  // The error says whether the query was not open or the column is absent.
  if (index < 0) detail::throwMissingColumn(*impl_, name);
  return Field(impl_.get(), index);
}

Field Query::fieldByName(QLatin1StringView name) const {
  const int index = impl_->findColumn(name);
  if (index < 0) detail::throwMissingColumn(*impl_, name);
  return Field(impl_.get(), index);
}

Field Query::field(int index) const {
  if (index < 0 || index >= fieldCount()) detail::throwNoColumnNumber(*impl_, index);
  return Field(impl_.get(), index);
}

namespace {

// Any byte at 0x80 or above marks text that a Latin-1 view would misread. An empty string counts
// as ASCII.
bool isAscii(const char* text) {
  for (; *text; ++text) {
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  }
  return true;
}

}  // namespace

Field Query::fieldByLiteral(const char* name) const {
  // ASCII names take the Latin-1 path and its memo. Other names are decoded as UTF-8 and looked up
  // without it.
  if (isAscii(name)) return fieldByName(QLatin1StringView(name));
  return fieldByName(QString::fromUtf8(name));
}

bool Query::hasLiteralField(const char* name) const noexcept {
  if (isAscii(name)) return hasField(QLatin1StringView(name));
  return hasField(QString::fromUtf8(name));
}

QString Query::firstLine() const { return detail::firstLineOf(impl_->sql.join(u'\n')); }

}  // namespace margivo
