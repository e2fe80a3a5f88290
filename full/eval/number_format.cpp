#include "full/eval/number_format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "full/eval/convert.hpp"
#include "full/eval/format_items.hpp"
#include "full/functions/helpers.hpp"

namespace brindle::full {
namespace {

using format::AppendNumber;
using format::Item;

void Digits(double r, int frac, std::string& whole, std::string& fraction) {
  whole.clear();
  fraction.assign(static_cast<size_t>(frac), '0');
  if (r == 0) return;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", r);
  char d[15];
  int n = 0;
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p != '.') d[n++] = *p;
  const int e = std::atoi(p + 1);
  for (int k = 0; k <= e; ++k) whole += k < 15 ? d[k] : '0';
  for (int k = 1; k <= frac; ++k) {
    const int at = e + k;
    if (at >= 0 && at < 15) fraction[static_cast<size_t>(k - 1)] = d[at];
  }
}

// v / 10^e without an intermediate 10^e that overflows or underflows (the
// exponent of a subnormal number is below -308).
double DividePowerOf10(double v, int e) {
  if (e < -300) return v * 1e300 / std::pow(10.0, e + 300);
  if (e > 300) return v / 1e300 / std::pow(10.0, e - 300);
  return v / std::pow(10.0, e);
}

// Empty when the scaled number is out of the range of doubles ("%" repeated
// hundreds of times): TEXT then answers #VALUE!.
std::optional<std::u16string> FormatNumberSection(double v, const std::vector<Item>& items, bool negative) {
  // The shape: placeholders before and after the point, scaling, exponent.
  size_t first_digit = items.size(), last_int = items.size(), point = items.size(), exponent = items.size();
  int int_count = 0, frac_count = 0, exp_count = 0, percents = 0, scaling = 0;
  bool grouping = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.type == Item::Point && point == items.size() && exponent == items.size()) point = i;
    else if (it.type == Item::Exponent && exponent == items.size()) exponent = i;
    else if (it.type == Item::Percent) ++percents;
    else if (it.type == Item::Digit) {
      if (first_digit == items.size()) first_digit = i;
      if (exponent < i) ++exp_count;
      else if (point < i) ++frac_count;
      else ++int_count, last_int = i;
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].type != Item::Comma || i > point || i > exponent) continue;
    if (i > first_digit && i < last_int) grouping = true;
    else if (i > last_int || last_int == items.size()) ++scaling;
  }
  v = std::fabs(v);
  for (int k = 0; k < percents; ++k) v *= 100;
  for (int k = 0; k < scaling; ++k) v /= 1000;
  if (!std::isfinite(v)) return std::nullopt;
  int exp_value = 0;
  if (exponent < items.size() && v != 0) {
    const int step = int_count > 1 && items[first_digit].text == u"#" ? int_count : 1;
    exp_value = static_cast<int>(std::floor(std::log10(v)));
    exp_value = step > 1 ? static_cast<int>(std::floor(exp_value / static_cast<double>(step))) * step
                         : exp_value - (std::max(int_count, 1) - 1);
    double m = RoundDecimal(DividePowerOf10(v, exp_value), frac_count, 0);
    if (m >= std::pow(10.0, step > 1 ? step : std::max(int_count, 1))) exp_value += step;
    v = DividePowerOf10(v, exp_value);
  }
  const double r = RoundDecimal(Round15(v), frac_count, 0);
  if (!std::isfinite(r)) return std::nullopt;
  std::string whole, fraction;
  Digits(r, frac_count, whole, fraction);
  std::vector<std::u16string> fill(items.size());
  if (grouping) {
    // The digits padded to the "0" placeholders, in groups of three, all at
    // the first placeholder.
    size_t zeros = 0;
    bool seen_zero = false;
    for (size_t i = first_digit; i <= last_int; ++i)
      if (items[i].type == Item::Digit) {
        seen_zero = seen_zero || items[i].text[0] == u'0';
        if (seen_zero) ++zeros;
      }
    if (whole.size() < zeros) whole.insert(0, zeros - whole.size(), '0');
    std::u16string& f = fill[first_digit];
    for (size_t k = 0; k < whole.size(); ++k) {
      if (k > 0 && (whole.size() - k) % 3 == 0) f += u',';
      f += static_cast<char16_t>(whole[k]);
    }
  } else if (last_int < items.size()) {
    // Placeholders filled from the right; the leftmost takes the rest.
    size_t left = whole.size();
    for (size_t i = last_int + 1; i-- > first_digit;) {
      if (items[i].type != Item::Digit) continue;
      std::u16string& f = fill[i];
      const char16_t p = items[i].text[0];
      if (left > 0) f.assign(1, static_cast<char16_t>(whole[--left]));
      else if (p != u'#') f.assign(1, p == u'0' ? u'0' : u' ');
      if (i == first_digit)
        while (left > 0) f.insert(f.begin(), static_cast<char16_t>(whole[--left]));
    }
  }
  // Fraction placeholders: a trailing "#" drops a zero, "?" leaves a space.
  size_t k = 0;
  std::vector<size_t> frac_items;
  for (size_t i = point + 1; i < exponent && i < items.size(); ++i)
    if (items[i].type == Item::Digit) {
      fill[i].assign(1, static_cast<char16_t>(fraction[k++]));
      frac_items.push_back(i);
    }
  for (size_t j = frac_items.size(); j-- > 0;) {
    const size_t i = frac_items[j];
    if (fill[i] != u"0" || items[i].text == u"0") break;
    fill[i].assign(items[i].text == u"?" ? 1 : 0, u' ');
  }
  bool all_zero = true;
  for (char ch : whole + fraction) all_zero = all_zero && (ch == '0' || ch == ',');
  std::u16string out;
  if (negative && !(all_zero && exponent == items.size())) out += u'-';
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    switch (it.type) {
      case Item::Literal: out += it.text; break;
      case Item::Digit:
        if (i > exponent) break;
        out += fill[i];
        break;
      case Item::Point: if (i == point) out += u'.'; break;
      case Item::Percent: out += u'%'; break;
      case Item::Exponent: {
        out += u'E';
        if (exp_value < 0) out += u'-';
        else if (it.text == u"+") out += u'+';
        AppendNumber(out, std::abs(exp_value), exp_count);
        break;
      }
      default: break;
    }
  }
  return out;
}


}  // namespace

std::optional<std::u16string> FormatNumber(double value, std::u16string_view code) {
  const std::vector<std::u16string_view> sections = format::Sections(code);
  size_t pick = 0;
  bool sign = value < 0;
  if (value < 0 && sections.size() >= 2) pick = 1, sign = false;
  else if (value == 0 && sections.size() >= 3) pick = 2;
  const std::vector<Item> items = format::Parse(sections[pick]);
  if (items.empty()) return std::u16string();
  if (format::IsDateSection(items)) return format::FormatDate(sign ? -std::fabs(value) : std::fabs(value), items);
  bool any_digit = false;
  for (const Item& it : items) any_digit = any_digit || it.type == Item::Digit;
  if (!any_digit) {
    std::u16string out = sign ? u"-" : u"";
    for (const Item& it : items)
      if (it.type == Item::Literal) out += it.text;
      else if (it.type == Item::Percent) out += u'%';
      else if (it.type == Item::At || it.type == Item::General) AppendGeneral(out, std::fabs(value));
    return out;
  }
  return FormatNumberSection(value, items, sign);
}

std::u16string FormatText(std::u16string_view text, std::u16string_view code) {
  const std::vector<std::u16string_view> sections = format::Sections(code);
  std::u16string_view section;
  if (sections.size() >= 4) {
    section = sections[3];
  } else {
    for (std::u16string_view s : sections)
      if (s.find(u'@') != std::u16string_view::npos) section = s;
    if (section.empty()) return std::u16string(text);
  }
  std::u16string out;
  for (const Item& it : format::Parse(section)) {
    if (it.type == Item::Literal) out += it.text;
    else if (it.type == Item::At) out += text;
  }
  return out;
}

}  // namespace brindle::full
