#include "full/functions/registry.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "full/functions/families.hpp"

namespace brindle::full {

std::atomic<const function_names::ShortSlot*> function_names::short_slots{nullptr};

namespace {

using function_names::kFreeWord;
using function_names::kShortBits;
using function_names::ShortHome;
using function_names::ShortSlot;
using function_names::ShortWord;
using function_names::UpperBytes;

constexpr size_t kIndexCount = 368;

// Functions that spreadsheet programs added after BIFF8, and the add-in
// functions BIFF8 stores as external names.
constexpr std::string_view kLaterFunctions[] = {
    "ACCRINT", "ACCRINTM", "ACOT", "ACOTH", "AGGREGATE", "AMORDEGRC", "AMORLINC", "ARABIC", "AVERAGEIF",
    "AVERAGEIFS", "BASE", "BESSELI", "BESSELJ", "BESSELK", "BESSELY", "BETA.DIST", "BETA.INV", "BIN2DEC",
    "BIN2HEX", "BIN2OCT", "BINOM.DIST", "BINOM.DIST.RANGE", "BINOM.INV", "BITAND", "BITLSHIFT", "BITOR",
    "BITRSHIFT", "BITXOR", "BYCOL", "BYROW", "CEILING.MATH", "CEILING.PRECISE", "CHISQ.DIST", "CHISQ.DIST.RT",
    "CHISQ.INV", "CHISQ.INV.RT", "CHISQ.TEST", "CHOOSECOLS", "CHOOSEROWS", "COMBINA", "COMPLEX", "CONCAT",
    "CONFIDENCE.NORM", "CONFIDENCE.T", "CONVERT", "COT", "COTH", "COUNTIFS", "COUPDAYBS", "COUPDAYS",
    "COUPDAYSNC", "COUPNCD", "COUPNUM", "COUPPCD", "COVARIANCE.P", "COVARIANCE.S", "CSC", "CSCH", "CUBEKPIMEMBER",
    "CUBEMEMBER", "CUBEMEMBERPROPERTY", "CUBERANKEDMEMBER", "CUBESET", "CUBESETCOUNT", "CUBEVALUE", "CUMIPMT",
    "CUMPRINC", "DAYS", "DEC2BIN", "DEC2HEX", "DEC2OCT", "DECIMAL", "DELTA", "DISC", "DOLLARDE", "DOLLARFR",
    "DROP", "DURATION", "ECMA.CEILING", "EDATE", "EFFECT", "ENCODEURL", "EOMONTH", "ERF", "ERF.PRECISE", "ERFC",
    "ERFC.PRECISE", "EXPAND", "EXPON.DIST", "F.DIST", "F.DIST.RT", "F.INV", "F.INV.RT", "F.TEST", "FACTDOUBLE",
    "FILTER", "FILTERXML", "FLOOR.MATH", "FLOOR.PRECISE", "FORECAST.ETS", "FORECAST.ETS.CONFINT",
    "FORECAST.ETS.SEASONALITY", "FORECAST.ETS.STAT", "FORECAST.LINEAR", "FORMULATEXT", "FVSCHEDULE", "GAMMA",
    "GAMMA.DIST", "GAMMA.INV", "GAMMALN.PRECISE", "GAUSS", "GCD", "GESTEP", "HEX2BIN", "HEX2DEC", "HEX2OCT",
    "HSTACK", "HYPGEOM.DIST", "IFERROR", "IFNA", "IFS", "IMABS", "IMAGINARY", "IMARGUMENT", "IMCONJUGATE",
    "IMCOS", "IMCOSH", "IMCOT", "IMCSC", "IMCSCH", "IMDIV", "IMEXP", "IMLN", "IMLOG10", "IMLOG2", "IMPOWER",
    "IMPRODUCT", "IMREAL", "IMSEC", "IMSECH", "IMSIN", "IMSINH", "IMSQRT", "IMSUB", "IMSUM", "IMTAN",
    "INTRATE", "ISEVEN", "ISFORMULA", "ISO.CEILING", "ISODD", "ISOMITTED", "ISOWEEKNUM", "LAMBDA", "LCM", "LET",
    "LOGNORM.DIST", "LOGNORM.INV", "MAKEARRAY", "MAP", "MAXIFS", "MDURATION", "MINIFS", "MODE.MULT",
    "MODE.SNGL", "MROUND", "MULTINOMIAL", "MUNIT", "NEGBINOM.DIST", "NETWORKDAYS", "NETWORKDAYS.INTL",
    "NOMINAL", "NORM.DIST", "NORM.INV", "NORM.S.DIST", "NORM.S.INV", "NUMBERVALUE", "OCT2BIN", "OCT2DEC",
    "OCT2HEX", "ODDFPRICE", "ODDFYIELD", "ODDLPRICE", "ODDLYIELD", "PDURATION", "PERCENTILE.EXC",
    "PERCENTILE.INC", "PERCENTRANK.EXC", "PERCENTRANK.INC", "PERMUTATIONA", "PHI", "POISSON.DIST", "PRICE",
    "PRICEDISC", "PRICEMAT", "QUARTILE.EXC", "QUARTILE.INC", "QUOTIENT", "RANDARRAY", "RANDBETWEEN", "RANK.AVG",
    "RANK.EQ", "RECEIVED", "REDUCE", "RRI", "SCAN", "SEC", "SECH", "SEQUENCE", "SERIESSUM", "SHEET", "SHEETS",
    "SINGLE", "SKEW.P", "SORT", "SORTBY", "SQRTPI", "STDEV.P", "STDEV.S", "SUMIFS", "SWITCH", "T.DIST",
    "T.DIST.2T", "T.DIST.RT", "T.INV", "T.INV.2T", "T.TEST", "TAKE", "TBILLEQ", "TBILLPRICE", "TBILLYIELD",
    "TEXTAFTER", "TEXTBEFORE", "TEXTJOIN", "TEXTSPLIT", "TOCOL", "TOROW", "UNICHAR", "UNICODE", "UNIQUE",
    "VAR.P", "VAR.S", "VSTACK", "WEBSERVICE", "WEEKNUM", "WEIBULL.DIST", "WORKDAY", "WORKDAY.INTL", "WRAPCOLS",
    "WRAPROWS", "XIRR", "XLOOKUP", "XMATCH", "XNPV", "XOR", "YEARFRAC", "YIELD", "YIELDDISC", "YIELDMAT",
    "Z.TEST",
};

// A name of up to kLongestName characters in ASCII upper case, zero
// padded, eight characters a word, and its length: the key of the name
// table.
constexpr size_t kLongestName = 24;  // the longest name of either list
struct NameKey {
  uint64_t words[kLongestName / 8] = {};
  uint64_t size = 0;

  bool operator==(const NameKey&) const = default;
  // The slot of the key in a table of 2^bits slots.
  size_t Home(int bits) const noexcept {
    const uint64_t h = (words[0] + size) * 0x9E3779B97F4A7C15ull ^ words[1] * 0xC2B2AE3D27D4EB4Full ^ words[2];
    return static_cast<size_t>((h * 0x9E3779B97F4A7C15ull) >> (64 - bits));
  }
};


// The key, as KeyOf below gives it, of a name of no or more than 8
// characters: out of line, so that the usual lengths need no frame.
[[gnu::noinline]] bool LongKeyOf(std::u16string_view name, NameKey& key) noexcept {
  const size_t n = name.size();
  const char16_t* s = name.data();
  uint64_t wide = 0, first = 0, last = 0;
  if (n == 0 || n > kLongestName) return false;
  uint8_t bytes[kLongestName] = {};
  const size_t groups = (n + 3) / 4;
  for (size_t i = 0; i + 1 < groups; ++i) {
    std::memcpy(&first, s + 4 * i, 8);
    const uint32_t b = UpperBytes(first, wide);
    std::memcpy(bytes + 4 * i, &b, 4);
  }
  std::memcpy(&last, s + n - 4, 8);
  const uint32_t b = UpperBytes(last >> (16 * (4 * groups - n)), wide);
  std::memcpy(bytes + 4 * (groups - 1), &b, 4);
  std::memcpy(key.words, bytes, sizeof bytes);
  return wide == 0;
}

// The key of a name; names of up to eight characters, nearly every call,
// stay in registers. False when it is empty, too long or not ASCII.
inline bool KeyOf(std::u16string_view name, NameKey& key) noexcept {
  const size_t n = name.size();
  key.size = n;
  if (n - 1 >= 8) return LongKeyOf(name, key);
  uint64_t wide = 0;
  key.words[0] = ShortWord(name.data(), n, wide);
  return wide == 0;
}

// The same for names in char, the only characters being ASCII.
inline bool KeyOf(std::string_view name, NameKey& key) noexcept {
  if (name.empty() || name.size() > kLongestName) return false;
  uint8_t bytes[kLongestName] = {};
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<uint8_t>(name[i]);
    if (c > 127) return false;
    bytes[i] = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
  }
  std::memcpy(key.words, bytes, sizeof bytes);
  key.size = name.size();
  return true;
}

constexpr int kSlotBits = 11;  // 2,048 slots, well above the 600-odd names

// Every name of both lists by open addressing on NameKey::Home: a slot holds
// one more than the index of its entry, 0 when free. A later function's
// entry has no FunctionInfo.
struct Tables {
  struct Entry {
    NameKey key;
    const FunctionInfo* function;
  };
  std::array<uint16_t, size_t{1} << kSlotBits> slots{};
  std::vector<Entry> entries;
  std::vector<const FunctionInfo*> by_index;
  std::array<const FunctionInfo*, kIndexCount> at{};
  std::array<ShortSlot, size_t{1} << kShortBits> shorts{};

  Tables() {
    for (auto family : {LogicFunctions, MathFunctions, MatrixFunctions, StatsFunctions, OrderStatsFunctions, PairedStatsFunctions,
                        InferenceFunctions, DistributionFunctions, DiscreteFunctions, TextFunctions, DateFunctions,
                        LookupFunctions, InfoFunctions, FinancialFunctions, DatabaseFunctions, MacroFunctions})
      for (const FunctionInfo& f : family()) {
        by_index.push_back(&f);
        if (f.index < kIndexCount) at[f.index] = &f;
        Add(f.name, &f);
        if (f.name.size() <= 8) AddShort(f);
      }
    for (const std::string_view name : kLaterFunctions) Add(name, nullptr);
    std::sort(by_index.begin(), by_index.end(), [](auto a, auto b) { return a->index < b->index; });
  }
  void Add(std::string_view name, const FunctionInfo* f) {
    NameKey key;
    KeyOf(name, key);
    size_t slot = key.Home(kSlotBits);
    while (slots[slot] != 0) slot = (slot + 1) & (slots.size() - 1);
    entries.push_back({key, f});
    slots[slot] = static_cast<uint16_t>(entries.size());
  }
  void AddShort(const FunctionInfo& f) {
    NameKey key;
    KeyOf(f.name, key);
    size_t slot = ShortHome(key.words[0]);
    while (shorts[slot].word != kFreeWord) slot = (slot + 1) & (shorts.size() - 1);
    shorts[slot] = {key.words[0], &f};
  }
  // The entry of the key, or null.
  const Entry* Find(const NameKey& key) const noexcept {
    for (size_t slot = key.Home(kSlotBits);; slot = (slot + 1) & (slots.size() - 1)) {
      const uint16_t taken = slots[slot];
      if (taken == 0) return nullptr;
      if (entries[taken - 1u].key == key) return &entries[taken - 1u];
    }
  }
};

const Tables& TheTables() {
  static const Tables tables;
  function_names::short_slots.store(tables.shorts.data(), std::memory_order_release);
  return tables;
}

template <typename Text>
[[gnu::noinline]] const FunctionInfo* Find(Text name) noexcept {
  NameKey key;
  if (!KeyOf(name, key)) return nullptr;
  const Tables::Entry* e = TheTables().Find(key);
  return e != nullptr ? e->function : nullptr;
}

}  // namespace

const FunctionInfo* function_names::FindOutOfLine(std::u16string_view name) noexcept { return Find(name); }
const FunctionInfo* FindFunction(std::string_view name) noexcept { return Find(name); }

const FunctionInfo* FunctionAt(uint16_t index) noexcept {
  return index < kIndexCount ? TheTables().at[index] : nullptr;
}

std::span<const FunctionInfo* const> AllFunctions() noexcept { return TheTables().by_index; }

bool IsLaterFunction(std::u16string_view name) noexcept {
  NameKey key;
  if (!KeyOf(name, key)) return false;
  const Tables::Entry* e = TheTables().Find(key);
  return e != nullptr && e->function == nullptr;
}

}  // namespace brindle::full
