#include "brindle/text.hpp"

#include <cstdint>
#include <cstring>

#include "core/raise.hpp"
#include "core/utf8.hpp"

namespace brindle {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at s[i], advancing i; kInvalid for a bad sequence
// (then i has advanced past its first byte only).
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, cp = b0 & 0x1Fu, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, cp = b0 & 0x0Fu, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, cp = b0 & 0x07u, min = 0x10000;
  } else {
    ++i;
    return kInvalid;
  }
  if (s.size() - i <= static_cast<size_t>(extra)) {
    ++i;
    return kInvalid;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kInvalid;
    }
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kInvalid;
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

// Decodes into `out`, which keeps its storage: false for invalid UTF-8 when
// strict (then `out` holds unspecified text).
template <bool kStrict>
bool DecodeInto(std::u16string& out, std::string_view utf8) {
  out.resize(utf8.size());  // never more UTF-16 units than UTF-8 bytes
  char16_t* p = out.data();
  for (size_t i = 0; i < utf8.size();) {
    uint64_t eight;  // ASCII fast path: eight characters at a time, then one
    if (utf8.size() - i >= 8 && (std::memcpy(&eight, utf8.data() + i, 8), (eight & 0x8080808080808080u) == 0)) {
      for (size_t k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>(utf8[i + k]);
      p += 8;
      i += 8;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      *p++ = b;
      ++i;
      continue;
    }
    char32_t cp = DecodeUtf8(utf8, i);
    if (cp == kInvalid) {
      if constexpr (kStrict) return false;
      cp = 0xFFFD;
    }
    if (cp < 0x10000) {
      *p++ = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      *p++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *p++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
  }
  out.resize(static_cast<size_t>(p - out.data()));
  return true;
}

template <bool kStrict>
std::u16string Decode(std::string_view utf8) {
  std::u16string out;
  if (!DecodeInto<kStrict>(out, utf8)) Raise(ErrorNumber::InvalidArgument);
  return out;
}

}  // namespace

bool AssignUtf16(std::u16string& out, std::string_view utf8) {
  return OutOfMemoryAsError([&] { return DecodeInto<true>(out, utf8); });
}

std::u16string ToUtf16(std::string_view utf8) {
  return OutOfMemoryAsError([&] { return Decode<true>(utf8); });
}
std::u16string ToUtf16Lenient(std::string_view utf8) {
  return OutOfMemoryAsError([&] { return Decode<false>(utf8); });
}

namespace {

void Encode(std::string& out, std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

void AppendUtf8(std::string& out, std::u16string_view s) {
  const size_t size = out.size();
  try {
    Encode(out, s);
  } catch (const std::bad_alloc&) {
    out.resize(size);
    Raise(ErrorNumber::OutOfMemory);
  }
}

size_t ValidUtf8Prefix(std::string_view s, bool& cut_short) noexcept {
  cut_short = false;
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t start = i;
    if (DecodeUtf8(s, i) != kInvalid) continue;
    // Cut short: a lead byte and continuation bytes, and fewer than it needs.
    const auto b0 = static_cast<unsigned char>(s[start]);
    const size_t needed = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (needed > s.size() - start) {
      cut_short = true;
      for (size_t k = start + 1; k < s.size(); ++k)
        if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) cut_short = false;
    }
    return start;
  }
  return i;
}

std::string ToUtf8(std::u16string_view s) {
  return OutOfMemoryAsError([&] {
    std::string out;
    out.reserve(s.size());
    Encode(out, s);
    return out;
  });
}

}  // namespace brindle
