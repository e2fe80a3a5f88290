#include "core/numeric.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "core/raise.hpp"

namespace brindle {
namespace {

constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sign of the decimal exponent of a non-zero numeric text: true when its
// magnitude is at least 1. Used to tell overflow from underflow.
bool MagnitudeAtLeastOne(std::string_view s) {
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  // k: the power of ten of the first significant digit, before the exponent.
  int64_t integer_digits = 0, fraction_zeros = 0;
  bool seen = false, point = false;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      point = true;
    } else if (!seen && s[i] == '0') {
      if (point) ++fraction_zeros;
    } else {
      seen = true;
      if (!point && integer_digits < INT32_MAX) ++integer_digits;
    }
  }
  const int64_t k = integer_digits > 0 ? integer_digits - 1 : -fraction_zeros - 1;
  int64_t exponent = 0;
  bool negative = false;
  for (; i < s.size(); ++i) {
    if (s[i] == '-') negative = true;
    if (IsDigit(s[i]) && exponent < INT32_MAX) exponent = exponent * 10 + (s[i] - '0');
  }
  return k + (negative ? -exponent : exponent) >= 0;
}

}  // namespace

bool IsNumeric(std::u16string_view t) noexcept {
  size_t i = 0;
  const size_t n = t.size();
  if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (IsDigit(t[i])) {
      ++digits;
    } else if (t[i] == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == n) return true;
  if (t[i] != u'e' && t[i] != u'E') return false;
  ++i;
  if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
  if (i == n) return false;
  for (; i < n; ++i)
    if (!IsDigit(t[i])) return false;
  return true;
}

namespace {

// Plain decimals without an exponent, when ExactDecimal can take them.
bool FastDecimal(std::u16string_view t, double& out) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  uint64_t m = 0;
  int digits = 0, fraction = -1;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (IsDigit(c)) {
      if (m != 0 || c != u'0') ++digits;
      if (digits > 15) return false;
      m = m * 10 + (c - u'0');
      if (fraction >= 0) ++fraction;
    } else if (c == u'.' && fraction < 0) {
      fraction = 0;
    } else {
      return false;  // an exponent: take the general path
    }
  }
  double v;
  if (!ExactDecimal(m, digits, fraction > 0 ? fraction : 0, v)) return false;
  out = negative ? -v : v;
  return true;
}

}  // namespace

double NumericToDouble(std::u16string_view t) {
  if (double fast; FastDecimal(t, fast)) return fast;
  char small[64];
  std::string large;
  char* buffer = small;
  if (t.size() > sizeof small) {
    large.resize(t.size());
    buffer = large.data();
  }
  size_t n = 0;
  for (char16_t c : t) buffer[n++] = static_cast<char>(c);
  std::string_view s(buffer, n);
  const bool negative = !s.empty() && s[0] == '-';
  std::string_view digits = s;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (MagnitudeAtLeastOne(s)) Raise(ErrorNumber::Overflow);
    value = 0.0;  // underflow below the smallest subnormal
  } else if (ec != std::errc() || end != digits.data() + digits.size()) {
    Raise(ErrorNumber::TypeMismatch);
  }
  return negative ? -value : value;
}

int16_t NumericToInt16(std::u16string_view t) {
  const double v = NumericToDouble(t);
  if (!(v >= -32768.0 && v <= 32767.0)) Raise(ErrorNumber::Overflow);
  return static_cast<int16_t>(std::nearbyint(v));
}

}  // namespace brindle
