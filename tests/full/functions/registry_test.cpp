#include "full/functions/registry.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace brindle::full {
namespace {

TEST(Registry, FindsByNameWithoutRegardToCaseAndByIndex) {
  struct Case {
    const char16_t* name;
    uint16_t index;
    int min, max;
    ArgClass result;
    const char* args;
  } cases[] = {
      // Rows the BIFF8 function table states outright.
      {u"count", 0, 1, 30, ArgClass::Value, "R"},
      {u"If", 1, 2, 3, ArgClass::Reference, "VRR"},
      {u"SUM", 4, 1, 30, ArgClass::Value, "R"},
      {u"row", 8, 0, 1, ArgClass::Value, "R"},
      {u"NPV", 11, 2, 30, ArgClass::Value, "VR"},
      {u"fixed", 14, 1, 3, ArgClass::Value, "VVV"},
      {u"INDEX", 29, 2, 4, ArgClass::Reference, "RVVV"},
      {u"choose", 100, 2, 30, ArgClass::Reference, "VR"},
      {u"Vlookup", 102, 3, 4, ArgClass::Value, "VRRV"},
      {u"MDETERM", 163, 1, 1, ArgClass::Value, "A"},
      {u"error.type", 261, 1, 1, ArgClass::Value, "V"},
      {u"SUMPRODUCT", 228, 1, 30, ArgClass::Value, "A"},
      {u"VARA", 367, 1, 30, ArgClass::Value, "R"},
      {u"GET.CELL", 185, 0, 30, ArgClass::Value, "R"},
  };
  for (const Case& c : cases) {
    const FunctionInfo* f = FindFunction(std::u16string_view(c.name));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->index, c.index) << f->name;
    EXPECT_EQ(f->min_args, c.min) << f->name;
    EXPECT_EQ(f->max_args, c.max) << f->name;
    EXPECT_EQ(f->result, c.result) << f->name;
    EXPECT_EQ(f->args, c.args) << f->name;
    EXPECT_EQ(FunctionAt(c.index), f);
  }
  EXPECT_EQ(FindFunction(std::string_view("AbS"))->index, 24);
  for (const char16_t* none : {u"", u"SUMM", u"SU", u"IFERROR", u"A1", u"S\u00dcM", u"SUM(", u"SUMPRODUCTSUMPRODUCTSUMPRODUCTXX"})
    EXPECT_EQ(FindFunction(std::u16string_view(none)), nullptr);
  for (const int free : {202, 217, 249, 255, 333, 368, 400, 65535})
    EXPECT_EQ(FunctionAt(static_cast<uint16_t>(free)), nullptr) << free;
}

// Every name, in any case, is found by both lookups; a name one character
// off (a letter outside ASCII, a NUL) at any place, or one longer, is not.
TEST(Registry, EveryNameInAnyCaseAndNoNeighbour) {
  const auto check = [](std::u16string name, const FunctionInfo* f) {
    std::u16string mixed = name;
    for (size_t i = 0; i < mixed.size(); i += 2)
      if (mixed[i] >= u'A' && mixed[i] <= u'Z') mixed[i] = static_cast<char16_t>(mixed[i] + 32);
    EXPECT_EQ(FindFunction(std::u16string_view(mixed)), f) << f->name;
    EXPECT_EQ(FindFunction(std::string_view(std::string(mixed.begin(), mixed.end()))), f) << f->name;
    for (size_t i = 0; i < name.size(); ++i) {
      std::u16string off = name;
      off[i] = off[i] == u'K' ? u'\u212A' : static_cast<char16_t>(off[i] | 0x100);  // KELVIN SIGN folds to K
      EXPECT_EQ(FindFunction(std::u16string_view(off)), nullptr) << f->name << " " << i;
      off[i] = u'\0';
      EXPECT_EQ(FindFunction(std::u16string_view(off)), nullptr) << f->name << " " << i;
    }
    EXPECT_EQ(FindFunction(std::u16string_view(name + u'\0')), nullptr) << f->name;
    EXPECT_EQ(FindFunction(std::u16string_view(name + u'_')), nullptr) << f->name;  // no name has "_"
  };
  for (const FunctionInfo* f : AllFunctions()) check(std::u16string(f->name.begin(), f->name.end()), f);
  for (const char16_t* later : {u"FORECAST.ETS.SEASONALITY", u"CUBEMEMBERPROPERTY", u"Z.TEST", u"LET"}) {
    std::u16string lower(later);
    for (char16_t& c : lower) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    EXPECT_TRUE(IsLaterFunction(lower));
    EXPECT_FALSE(IsLaterFunction(lower + u'\0'));
    EXPECT_EQ(FindFunction(std::u16string_view(lower)), nullptr);
  }
}

TEST(Registry, EveryRowIsConsistent) {
  std::set<uint16_t> indices;
  std::set<std::string_view> names, volatile_names;
  for (const FunctionInfo* f : AllFunctions()) {
    EXPECT_TRUE(indices.insert(f->index).second) << f->name;
    EXPECT_TRUE(names.insert(f->name).second) << f->name;
    EXPECT_LE(f->min_args, f->max_args) << f->name;
    EXPECT_LE(f->max_args, 30) << f->name;
    EXPECT_EQ(f->args.empty(), f->max_args == 0) << f->name;
    EXPECT_EQ(f->args.find_first_not_of("RVA"), std::string_view::npos) << f->name;
    if (f->is_volatile) volatile_names.insert(f->name);
    EXPECT_FALSE(IsLaterFunction(std::u16string(f->name.begin(), f->name.end()))) << f->name;
  }
  EXPECT_EQ(indices.size(), 360u);
  EXPECT_EQ(volatile_names, (std::set<std::string_view>{"CELL", "INDIRECT", "INFO", "NOW", "OFFSET", "RAND", "TODAY"}));
}

TEST(Registry, FunctionsAddedAfterBiff8) {
  for (const char16_t* later : {u"IFERROR", u"sumifs", u"Concat", u"XLOOKUP", u"EDATE", u"NETWORKDAYS.INTL"})
    EXPECT_TRUE(IsLaterFunction(later));
  for (const char16_t* other : {u"FOO", u"SUM", u"", u"IFERRORS"}) EXPECT_FALSE(IsLaterFunction(other));
}

}  // namespace
}  // namespace brindle::full
