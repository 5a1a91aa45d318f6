/*
 * Turns a statement's lines into the text that is prepared, and binds the caller's values into an
 * input message for it. parseParameters walks the joined text once, copying literals and comments
 * unchanged and replacing each ":Name" with '?' while recording the names in order. bindParameters
 * pairs each position with the value set under its name and with the type the prepared statement
 * describes there. It then decides how each value travels, finds or builds message metadata for
 * that combination of types and lengths (cached on the PreparedStatement), and writes the values
 * at that metadata's offsets.
 */
#include "framework/db/parameters_p.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/base/regional.h"
#include "framework/db/conversion_p.h"
#include "framework/db/encoding_p.h"
#include "framework/db/message_p.h"
#include "framework/db/sqltext_p.h"
#include "framework/db/statement_p.h"

namespace margivo::detail {
namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

ParsedText parseParameters(const QStringList& lines, bool paramCheck) {
  ParsedText parsed;
  parsed.lines = lines;
  parsed.text = lines.join(u'\n');
  const QString& text = parsed.text;
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    // skipLiteralOrComment returns `i` when nothing starts there, otherwise the end of the literal
    // or comment; it is copied whole, so a colon or '?' inside it never becomes a parameter.
    if (const qsizetype end = skipLiteralOrComment(text, i); end != i) {
      out += QStringView(text).mid(i, end - i);
      i = end;
    } else if (!paramCheck) {
      if (c == u'?') {
        // Names follow the count so far, so the third '?' is named "3".
        const QString name = QString::number(parsed.positions.size() + 1);
        parsed.positions.push_back(name);
        parsed.names.insert(name);
      }
      out += c;
      ++i;
    } else if (c == u':' && i + 1 < n && isNameChar(text[i + 1])) {
      qsizetype j = i + 1;
      while (j < n && isNameChar(text[j])) ++j;
      // Upper-cased, so ":Id" and ":ID" are one parameter: "a = :Id or b = :id" gives positions
      // {"ID", "ID"} and a single entry in names.
      const QString name = text.mid(i + 1, j - i - 1).toUpper();
      parsed.positions.push_back(name);
      parsed.names.insert(name);
      out += u'?';
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  parsed.sql = encodeText(out);
  return parsed;
}

namespace {

bool isText(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }
bool isNumber(unsigned type) {
  return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64 || type == SQL_FLOAT ||
         type == SQL_DOUBLE || type == SQL_D_FLOAT;
}
bool isDate(unsigned type) {
  return type == SQL_TIMESTAMP || type == SQL_TYPE_DATE || type == SQL_TYPE_TIME;
}

// The Null case gives an empty text, but bindParameters never converts a null value, since it
// checks for null first.
QString valueAsText(const ParameterValue& value) {
  switch (value.kind) {
    case ParameterValue::Kind::Text:
      return value.text;
    case ParameterValue::Kind::Float:
      return floatToText(value.number);
    case ParameterValue::Kind::Integer:
      return QString::number(value.integer);
    case ParameterValue::Kind::Date:
      return formatDateTime(value.number);
    case ParameterValue::Kind::Null:
      break;
  }
  return QString();
}

// Text is trimmed before conversion, so " 12.5 " converts; Float and Date both keep their value in
// `number`, and Null falls to the default and gives its 0.
double valueAsNumber(const ParameterValue& value) {
  switch (value.kind) {
    case ParameterValue::Kind::Text:
      return textToFloat(value.text.trimmed());
    case ParameterValue::Kind::Integer:
      return double(value.integer);
    default:
      return value.number;
  }
}

// A non-text value is taken as a TDateTime directly, so an Integer 45000 becomes the date 45000.0.
TDateTime valueAsDate(const ParameterValue& value) {
  if (value.kind == ParameterValue::Kind::Text) return parseDate(value.text.trimmed());
  return valueAsNumber(value);
}

// The longest text a parameter carries, in bytes: the longest VARCHAR the
// database knows. Its length travels in 16 bits, and past this length the
// database misreads it (as a negative length, and from 65,536 bytes on as
// the length's low bits, which silently cuts the text).
constexpr qsizetype kMaxTextParameterBytes = 32765;

// Throws DatabaseError naming the parameter when its text cannot travel
// whole: longer than a text parameter carries, or longer than the column
// it is compared with or stored in (described as CHAR or VARCHAR of
// `described.length` bytes). Blanks past the column's length are let
// through, as the database itself lets them (it ignores trailing blanks).
[[noreturn]] void throwTooLong(const QString& name, qsizetype length, qsizetype limit,
                               const QString& statement, const char* what) {
  // The facts carry the name and both lengths, so a caller can tell the refusal apart without
  // reading the message; e.g. 40000 bytes gives "parameter :NAME is 40000 bytes long, more than
  // the 32765 a text parameter can carry".
  DatabaseError::Facts facts;
  facts.check = DatabaseError::Check::TextTooLong;
  facts.object = name;
  facts.length = length;
  facts.limit = limit;
  throwDatabaseError(QStringLiteral("parameter :%1 is %2 bytes long, %3")
                         .arg(name)
                         .arg(length)
                         .arg(QString::fromLatin1(what).arg(limit)),
                     statement, DatabaseError::Kind::Failure, std::move(facts));
}

void checkTextLength(const QString& name, const QByteArray& text, const Parameter& described,
                     const QString& statement) {
  // Measured on the encoded bytes, not on the QString's characters.
  if (text.size() > kMaxTextParameterBytes) {
    throwTooLong(name, text.size(), kMaxTextParameterBytes, statement,
                 "more than the %1 a text parameter can carry");
  }
  // Only a CHAR or VARCHAR column has a length to check against; a BLOB is bound only by the limit
  // above. For a 10-byte column, "ABCDEFGHIJ" plus two blanks (12 bytes) passes, while
  // "ABCDEFGHIJK" fails.
  if (!isText(described.type) || text.size() <= qsizetype(described.length)) return;
  const bool onlyBlanks = std::all_of(text.cbegin() + qsizetype(described.length), text.cend(),
                                      [](char c) { return c == ' '; });
  if (onlyBlanks) return;
  throwTooLong(name, text.size(), qsizetype(described.length), statement,
               "longer than the %1 of its column");
}

// How one parameter travels. `type` 0 keeps the described type (nulls, and
// the untyped parameter of "? IS NULL").
struct Sent {
  // Stays 0 for a parameter that sends only its null flag; the metadata builder then leaves that
  // parameter as the statement described it.
  unsigned type = 0;
  // Used only for SQL_VARYING: the declared length of the field in the message.
  unsigned length = 0;
  QByteArray text;
  double number = 0;
  qint64 integer = 0;
  ISC_TIMESTAMP stamp{};
};

}  // namespace

Firebird::IMessageMetadata* bindParameters(const ParsedText& parsed,
                                           const QHash<QString, ParameterValue>& values,
                                           PreparedStatement& statement,
                                           std::vector<char>& buffer) {
  const std::size_t count = parsed.positions.size();
  std::vector<Sent> sent(count);
  std::vector<bool> nulls(count);
  QByteArray signature;
  for (std::size_t i = 0; i < count; ++i) {
    const QString& name = parsed.positions[i];
    const auto found = values.constFind(name);
    // A position with no value is refused before any metadata is built or the buffer is touched.
    if (found == values.cend()) {
      throwDatabaseError(DatabaseError::Check::Usage,
                         QStringLiteral("parameter :%1 has no value").arg(name), parsed.text);
    }
    const ParameterValue& value = found.value();
    // statement.parameters is indexed by position, so it must describe exactly the positions the
    // parsed text has.
    const Parameter& described = statement.parameters[i];
    Sent& s = sent[i];
    nulls[i] = value.kind == ParameterValue::Kind::Null;
    if (nulls[i] || described.type == SQL_NULL) {
      // nothing travels but the null flag
    } else if (isText(described.type) || described.type == SQL_BLOB) {
      s.type = SQL_VARYING;
      s.text = encodeText(valueAsText(value));
      checkTextLength(name, s.text, described, parsed.text);
      const unsigned declared = described.type == SQL_BLOB ? 0u : described.length;
      // The larger of the column's length, the text's size and 1: for a VARCHAR(20), a 5-byte text
      // gives 20 and a 22-byte text ending in blanks gives 22; for a blob, an empty text gives 1.
      s.length = std::max({declared, unsigned(s.text.size()), 1u});
    } else if (isNumber(described.type)) {
      // Integers travel as INT64 so they keep every digit a double would lose; everything else
      // goes as a double, and the database converts either to the described numeric type.
      if (value.kind == ParameterValue::Kind::Integer) {
        s.type = SQL_INT64;
        s.integer = value.integer;
      } else {
        s.type = SQL_DOUBLE;
        s.number = valueAsNumber(value);
      }
    } else if (isDate(described.type)) {
      s.type = SQL_TIMESTAMP;
      s.stamp = toIsc(valueAsDate(value));
    } else if (described.type == SQL_BOOLEAN && value.kind != ParameterValue::Kind::Text) {
      s.type = SQL_BOOLEAN;
      s.integer = valueAsNumber(value) != 0;
    } else {
      throwDatabaseError(DatabaseError::Check::Usage,
                         QStringLiteral("parameter :%1 has a type (%2) that cannot be sent")
                             .arg(name)
                             .arg(described.type),
                         parsed.text);
    }
    // The signature is each parameter's type and length bytes in order; values with the same shape
    // reuse one metadata. A 5-byte and a 25-byte text for a VARCHAR(20) give lengths 20 and 25,
    // hence two shapes.
    signature.append(reinterpret_cast<const char*>(&s.type), sizeof s.type);
    signature.append(reinterpret_cast<const char*>(&s.length), sizeof s.length);
  }

  auto shapeIt = statement.inputShapes.find(signature);
  if (shapeIt == statement.inputShapes.end()) {
    // The cache is kept to at most 16 shapes by starting over when it is full.
    if (statement.inputShapes.size() >= 16) statement.inputShapes.clear();
    auto shape = std::make_unique<InputShape>();
    Status status;
    // The builder starts from the described input metadata, so parameters skipped below keep the
    // statement's own types.
    Firebird::IMetadataBuilder* builder = statement.inputMetadata->getBuilder(&status);
    try {
      for (std::size_t i = 0; i < count; ++i) {
        const Sent& s = sent[i];
        if (s.type == 0) continue;
        const auto index = unsigned(i);
        // Firebird marks a nullable type with the odd code one above the plain type, which the
        // null flag needs.
        builder->setType(&status, index, s.type + 1);  // nullable
        builder->setSubType(&status, index, 0);
        builder->setScale(&status, index, 0);
        switch (s.type) {
          case SQL_VARYING:
            builder->setLength(&status, index, s.length);
            // The parameter's described character set, so the database reads the encoded bytes as
            // that set.
            builder->setCharSet(&status, index, statement.parameters[i].charSet);
            break;
          case SQL_BOOLEAN:
            builder->setLength(&status, index, 1);
            break;
          default:
            // INT64, DOUBLE and TIMESTAMP each take 8 bytes.
            builder->setLength(&status, index, 8);
            break;
        }
      }
      shape->metadata = builder->getMetadata(&status);
    } catch (...) {
      builder->release();
      throw;
    }
    builder->release();
    shape->length = shape->metadata->getMessageLength(&status);
    // Offsets are read for every position, including those of type 0, whose null flags must still
    // be written.
    for (unsigned i = 0; i < count; ++i) {
      shape->offsets.push_back(shape->metadata->getOffset(&status, i));
      shape->nullOffsets.push_back(shape->metadata->getNullOffset(&status, i));
    }
    shapeIt = statement.inputShapes.emplace(signature, std::move(shape)).first;
  }
  const InputShape& shape = *shapeIt->second;
  // Zero-filled, so a parameter of type 0 leaves zeros in its data and carries only its null flag.
  buffer.assign(shape.length, 0);
  char* message = buffer.data();
  for (std::size_t i = 0; i < count; ++i) {
    const Sent& s = sent[i];
    // -1 marks null, 0 a value, written for every parameter.
    writeAt<short>(message, shape.nullOffsets[i], nulls[i] ? -1 : 0);
    const unsigned offset = shape.offsets[i];
    switch (s.type) {
      case SQL_VARYING:
        // A VARYING field is a 2-byte length followed by the bytes; the length fits in 16 bits
        // because checkTextLength capped it at 32,765.
        writeAt<unsigned short>(message, offset, static_cast<unsigned short>(s.text.size()));
        std::memcpy(message + offset + 2, s.text.constData(), std::size_t(s.text.size()));
        break;
      case SQL_INT64:
        writeAt<qint64>(message, offset, s.integer);
        break;
      case SQL_DOUBLE:
        writeAt<double>(message, offset, s.number);
        break;
      case SQL_TIMESTAMP:
        writeAt<ISC_TIMESTAMP>(message, offset, s.stamp);
        break;
      case SQL_BOOLEAN:
        writeAt<unsigned char>(message, offset, static_cast<unsigned char>(s.integer));
        break;
      default:
        break;
    }
  }
  return shape.metadata;
}

}  // namespace margivo::detail
