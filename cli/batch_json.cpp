#include "cli/batch_json.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace brindle::cli {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The two hex digits of every byte, "000102...ff".
struct HexPairs {
  char digits[512];
  constexpr HexPairs() : digits() {
    for (int b = 0; b < 256; ++b) {
      digits[2 * b] = kHexDigits[b >> 4];
      digits[2 * b + 1] = kHexDigits[b & 15];
    }
  }
};
constexpr HexPairs kHexPairs;

void AppendHex4(std::string& out, unsigned code) {
  const char escape[6] = {'\\', 'u', kHexDigits[(code >> 12) & 15], kHexDigits[(code >> 8) & 15],
                          kHexDigits[(code >> 4) & 15], kHexDigits[code & 15]};
  out.append(escape, sizeof escape);
}

// The escape of an ASCII character that JSON does not allow unescaped inside
// a string, or false when it needs none.
bool AppendEscape(std::string& out, unsigned c) {
  switch (c) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    case '\b': out += "\\b"; return true;
    case '\f': out += "\\f"; return true;
    default:
      if (c >= 0x20) return false;
      AppendHex4(out, c);
      return true;
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  size_t plain = 0;  // start of the run of characters copied as they are
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8.data() + plain, i - plain);
    AppendEscape(out, c);
    plain = i + 1;
  }
  out.append(utf8.data() + plain, utf8.size() - plain);
  out += '"';
}

void AppendJsonString(std::string& out, std::u16string_view utf16) {
  out += '"';
  for (size_t i = 0; i < utf16.size(); ++i) {
    // A run of ASCII characters that need no escape goes in at once.
    size_t plain = i;
    while (plain < utf16.size() && utf16[plain] >= 0x20 && utf16[plain] < 0x80 && utf16[plain] != '"' &&
           utf16[plain] != '\\')
      ++plain;
    if (plain > i) {
      const size_t start = out.size();
      out.resize(start + (plain - i));
      for (char* p = out.data() + start; i < plain; ++i) *p++ = static_cast<char>(utf16[i]);
      if (i == utf16.size()) break;
    }
    const unsigned c = utf16[i];
    if (c < 0x80) {
      if (!AppendEscape(out, c)) out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
               utf16[i + 1] <= 0xDFFF) {
      const unsigned code = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00u);
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendHex4(out, c);  // unpaired surrogate
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out += '"';
}

void AppendInteger(std::string& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

void AppendJsonDouble(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "\"NaN\"";
  } else if (std::isinf(value)) {
    out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  } else {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
  }
}

void AppendHex(std::string& out, std::span<const uint8_t> bytes) {
  const size_t start = out.size();
  out.resize(start + 2 * bytes.size());
  char* p = out.data() + start;
  for (const uint8_t b : bytes) {
    std::memcpy(p, kHexPairs.digits + 2 * b, 2);
    p += 2;
  }
}

void AppendDoubleBits(std::string& out, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  char digits[16];
  for (int i = 0; i < 16; ++i) digits[i] = kHexDigits[(bits >> (60 - 4 * i)) & 15];
  out.append(digits, sizeof digits);
}

void AppendOutcome(std::string& out, const Outcome& outcome) {
  switch (outcome.index()) {
    case 0: {
      const double d = std::get<double>(outcome);
      out += "\"value\": ";
      AppendJsonDouble(out, d);
      out += ", \"value_bits\": \"";
      AppendDoubleBits(out, d);
      out += '"';
      return;
    }
    case 1: out += std::get<bool>(outcome) ? "\"value\": true" : "\"value\": false"; return;
    case 2:
      out += "\"value\": ";
      AppendJsonString(out, std::get<std::u16string>(outcome));
      return;
    case 3:
      out += "\"value\": {\"error\": ";
      AppendJsonString(out, ErrorLiteral(std::get<ErrorValue>(outcome).code));
      out += '}';
      return;
    default:
      out += "\"not_computed\": ";
      AppendJsonString(out, std::get<NotComputed>(outcome).function);
      return;
  }
}

}  // namespace brindle::cli
