/*
 * Converts between Windows-1252 bytes and Qt text one byte per UTF-16 unit: every byte except
 * 0x80..0x9F stands for the character of the same number, and those 32 come from kHigh. Decoding
 * indexes the table directly, while encoding searches it.
 */
#include "framework/base/windows1252.h"

#include <array>

namespace margivo {
namespace {

// Bytes 0x80..0x9F; the others are the Unicode characters of the same number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString fromWindows1252(QByteArrayView bytes) {
  // Each byte becomes exactly one UTF-16 unit, so the text has the byte count as its length.
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
  }
  return text;
}

bool toWindows1252(QStringView text, QByteArray* out) {
  out->resize(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      (*out)[i] = char(c);
      continue;
    }
    // Linear search of the 32 entries: U+20AC is found at k = 0 and written as byte 0x80.
    std::size_t k = 0;
    while (k < kHigh.size() && kHigh[k] != c) ++k;
    // Any other character at U+0100 or above, surrogates included, has no byte here.
    if (k == kHigh.size()) return false;
    (*out)[i] = char(0x80 + k);
  }
  return true;
}

}  // namespace margivo
