#include "framework/db/field.h"

#include <cmath>

#include "framework/base/regional.h"
#include "framework/db/conversion_p.h"
#include "framework/db/encoding_p.h"
#include "framework/db/query_p.h"
#include "framework/db/sqltext_p.h"

namespace margivo {

using detail::floatToText;
using detail::readAt;
using detail::scaled;

// ---------------------------------------------------------------------------
// Reading a column of the current row

namespace {

// The bytes of a text column, without copying them.
QByteArrayView textBytes(const detail::QueryImpl& q, const detail::Column& c, const char* data) {
  switch (c.type) {
    case SQL_TEXT: {
      // CHAR columns come padded with blanks.
      qsizetype size = qsizetype(c.length);
      while (size > 0 && data[size - 1] == ' ') --size;
      return QByteArrayView(data, size);
    }
    case SQL_VARYING:
      return QByteArrayView(data + 2, readAt<unsigned short>(data, 0));
    case SQL_BLOB:
      return QByteArrayView(q.blobs[readAt<std::uint64_t>(data, 0)]);
    default:
      return QByteArrayView();
  }
}

qint64 integerOf(const detail::Column& c, const char* data) {
  switch (c.type) {
    case SQL_SHORT:
      return readAt<qint16>(data, 0);
    case SQL_LONG:
      return readAt<qint32>(data, 0);
    default:
      return readAt<qint64>(data, 0);
  }
}

TDateTime dateOf(const detail::Column& c, const char* data) {
  switch (c.type) {
    case SQL_TIMESTAMP: {
      const auto stamp = readAt<ISC_TIMESTAMP>(data, 0);
      return detail::fromIsc(stamp.timestamp_date, stamp.timestamp_time);
    }
    case SQL_TYPE_DATE:
      return detail::fromIsc(readAt<ISC_DATE>(data, 0), 0);
    default:
      return detail::fromIscTime(readAt<ISC_TIME>(data, 0));
  }
}

// One column of the current row: `data` is nullptr when it reads as null.
struct Cell {
  const detail::QueryImpl& query;
  const detail::Column& column;
  const char* data;
};

// A Field kept past close() or a reopen with fewer columns reads as null
// rather than reaching into a result that is gone.
Cell cellOf(const detail::QueryImpl* query, int index, const char* row) {
  static const detail::Column none;
  const detail::QueryImpl& q = *query;
  if (index < 0 || index >= detail::columnCount(q)) return Cell{q, none, nullptr};
  if (!row) return Cell{q, q.column(index), q.data(index)};
  const detail::Column& c = q.column(index);
  return Cell{q, c, readAt<short>(row, c.nullOffset) != 0 ? nullptr : row + c.offset};
}

}  // namespace

int FetchedRow::fieldIndex(QLatin1StringView name) const noexcept {
  // The reader's memo of names is not touched: it may be using it.
  return query_->layout ? query_->layout->find(name) : -1;
}

Field FetchedRow::fieldByName(QLatin1StringView name) const {
  const int index = fieldIndex(name);
  if (index < 0) detail::throwMissingColumn(*query_, name);
  return Field(query_, index, row_);
}

Field FetchedRow::field(int index) const {
  if (index < 0 || index >= detail::columnCount(*query_))
    detail::throwNoColumnNumber(*query_, index);
  return Field(query_, index, row_);
}

bool Field::isNull() const { return cellOf(query_, index_, row_).data == nullptr; }

QString Field::name() const { return cellOf(query_, index_, row_).column.name; }

QString Field::asString() const {
  const auto [q, c, data] = cellOf(query_, index_, row_);
  if (!data) return QString();
  switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: {
      const QByteArrayView bytes = textBytes(q, c, data);
      return detail::decodeText(bytes.data(), std::size_t(bytes.size()));
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (c.scale == 0) return QString::number(integerOf(c, data));
      return floatToText(scaled(integerOf(c, data), c.scale));
    case SQL_FLOAT:
      return floatToText(readAt<float>(data, 0));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return floatToText(readAt<double>(data, 0));
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
      return formatDateTime(dateOf(c, data));
    case SQL_TYPE_TIME:
      return detail::iscTimeText(readAt<ISC_TIME>(data, 0));
    case SQL_BOOLEAN:
      return readAt<unsigned char>(data, 0) ? QStringLiteral("True") : QStringLiteral("False");
    default:
      return QString();
  }
}

double Field::asFloat() const {
  const auto [q, c, data] = cellOf(query_, index_, row_);
  if (!data) return 0;
  switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return scaled(integerOf(c, data), c.scale);
    case SQL_FLOAT:
      return readAt<float>(data, 0);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return readAt<double>(data, 0);
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      return dateOf(c, data);
    case SQL_BOOLEAN:
      return readAt<unsigned char>(data, 0) ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
      return textToFloat(asString().trimmed());
    default:
      return 0;
  }
}

qint64 Field::asInteger() const {
  const auto [q, c, data] = cellOf(query_, index_, row_);
  if (!data) return 0;
  switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      if (c.scale == 0) return integerOf(c, data);
      return std::llround(scaled(integerOf(c, data), c.scale));
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: {
      const QString text = asString().trimmed();
      if (text.isEmpty()) return 0;
      bool ok = false;
      const qint64 value = text.toLongLong(&ok);
      if (!ok) {
        throw ConversionError(QStringLiteral("\"%1\" is not a whole number (column %2)")
                                  .arg(text, c.name)
                                  .toStdString());
      }
      return value;
    }
    default:
      return std::llround(asFloat());
  }
}

TDateTime Field::asDateTime() const {
  const auto [q, c, data] = cellOf(query_, index_, row_);
  if (!data) return 0;
  switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB: {
      const QString text = asString().trimmed();
      return text.isEmpty() ? 0 : parseDate(text);
    }
    default:
      return asFloat();
  }
}

}  // namespace margivo
