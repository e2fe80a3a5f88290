// The output writer's forms that input lines cannot reach: non-finite values
// and unpaired surrogates.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "cli/batch_json.hpp"

namespace brindle::cli {
namespace {

std::string Double(double value) {
  std::string out;
  AppendJsonDouble(out, value);
  out += ' ';
  AppendDoubleBits(out, value);
  return out;
}

TEST(BatchJson, DoublesInShortestFormOrAsNamedStrings) {
  using limits = std::numeric_limits<double>;
  EXPECT_EQ(Double(limits::quiet_NaN()), "\"NaN\" 7ff8000000000000");
  EXPECT_EQ(Double(-limits::quiet_NaN()), "\"NaN\" fff8000000000000");
  EXPECT_EQ(Double(limits::infinity()), "\"Infinity\" 7ff0000000000000");
  EXPECT_EQ(Double(-limits::infinity()), "\"-Infinity\" fff0000000000000");
  EXPECT_EQ(Double(-0.0), "-0 8000000000000000");
  EXPECT_EQ(Double(limits::denorm_min()), "5e-324 0000000000000001");
  EXPECT_EQ(Double(limits::max()), "1.7976931348623157e+308 7fefffffffffffff");
  EXPECT_EQ(Double(123456789012.5), "123456789012.5 423cbe991a148000");
}

TEST(BatchJson, StringsEscapedAndSurrogatesKept) {
  std::string out;
  AppendJsonString(out, std::u16string(u"a\"b\\c\n\x01\x1f\x7f\u00e9\u20ac\U0001F600"));
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\n\\u0001\\u001f\x7f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"");
  out.clear();
  // Unpaired surrogates, which UTF-8 cannot hold, stay as escapes.
  AppendJsonString(out, std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00));
  EXPECT_EQ(out, "\"x\\ud800y\\udc00\"");
  out.clear();
  AppendJsonString(out, std::string_view("tab\there \"q\" \xc3\xa9"));
  EXPECT_EQ(out, "\"tab\\there \\\"q\\\" \xc3\xa9\"");
}

}  // namespace
}  // namespace brindle::cli
