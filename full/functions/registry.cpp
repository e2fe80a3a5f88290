#include "full/functions/registry.hpp"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "full/functions/families.hpp"

namespace brindle::full {
namespace {

constexpr size_t kLongestName = 32;
constexpr size_t kIndexCount = 368;

// Functions that spreadsheet programs added after BIFF8, and the add-in
// functions BIFF8 stores as external names. Sorted.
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

// FNV-1a over the upper-case name.
constexpr uint32_t Hash(std::string_view s) noexcept {
  uint32_t h = 2166136261u;
  for (const char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

constexpr size_t kSlots = 1024;  // a power of two, well above the function count

struct Tables {
  std::array<const FunctionInfo*, kSlots> by_name{};  // open addressing on Hash
  std::vector<const FunctionInfo*> by_index;
  std::array<const FunctionInfo*, kIndexCount> at{};

  Tables() {
    for (auto family : {LogicFunctions, MathFunctions, MatrixFunctions, StatsFunctions, OrderStatsFunctions, PairedStatsFunctions,
                        InferenceFunctions, DistributionFunctions, DiscreteFunctions, TextFunctions, DateFunctions,
                        LookupFunctions, InfoFunctions, FinancialFunctions, DatabaseFunctions, MacroFunctions})
      for (const FunctionInfo& f : family()) {
        by_index.push_back(&f);
        if (f.index < kIndexCount) at[f.index] = &f;
        size_t slot = Hash(f.name) & (kSlots - 1);
        while (by_name[slot] != nullptr) slot = (slot + 1) & (kSlots - 1);
        by_name[slot] = &f;
      }
    std::sort(by_index.begin(), by_index.end(), [](auto a, auto b) { return a->index < b->index; });
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

// The characters of function names in upper case, by ASCII code; 0 for
// every character no function name has.
constexpr auto kNameChars = [] {
  std::array<char, 128> t{};
  for (char c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = t[static_cast<size_t>(c + 32)] = c;
  for (char c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = c;
  t['.'] = '.';
  t['_'] = '_';
  return t;
}();

// The name in ASCII upper case into `buffer`, and its Hash; empty when it is
// too long or holds a character no function name has.
template <typename Char>
std::string_view Upper(std::basic_string_view<Char> name, char (&buffer)[kLongestName], uint32_t& hash) noexcept {
  if (name.size() > kLongestName) return {};
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<std::make_unsigned_t<Char>>(name[i]);
    const char upper = c < 128 ? kNameChars[c] : '\0';
    if (upper == '\0') return {};
    buffer[i] = upper;
    h = (h ^ static_cast<uint8_t>(upper)) * 16777619u;
  }
  hash = h;
  return {buffer, name.size()};
}

template <typename Char>
const FunctionInfo* Find(std::basic_string_view<Char> name) noexcept {
  char buffer[kLongestName];
  uint32_t hash = 0;
  const std::string_view upper = Upper(name, buffer, hash);
  if (upper.empty()) return nullptr;
  const auto& by_name = TheTables().by_name;
  for (size_t slot = hash & (kSlots - 1); by_name[slot] != nullptr; slot = (slot + 1) & (kSlots - 1))
    if (by_name[slot]->name == upper) return by_name[slot];
  return nullptr;
}

}  // namespace

const FunctionInfo* FindFunction(std::u16string_view name) noexcept { return Find(name); }
const FunctionInfo* FindFunction(std::string_view name) noexcept { return Find(name); }

const FunctionInfo* FunctionAt(uint16_t index) noexcept {
  return index < kIndexCount ? TheTables().at[index] : nullptr;
}

std::span<const FunctionInfo* const> AllFunctions() noexcept { return TheTables().by_index; }

bool IsLaterFunction(std::u16string_view name) noexcept {
  char buffer[kLongestName];
  uint32_t hash = 0;
  const std::string_view upper = Upper(name, buffer, hash);
  return !upper.empty() && std::binary_search(std::begin(kLaterFunctions), std::end(kLaterFunctions), upper);
}

}  // namespace brindle::full
