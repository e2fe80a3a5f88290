// Short formulas are written by streaming tokens through the conversion;
// the result must match the three steps one after the other exactly.
#include <gtest/gtest.h>

#include <random>

#include "formula/expression.hpp"
#include "support/test_hosts.hpp"

namespace brindle {
namespace {

struct Outcome {
  std::vector<uint8_t> bytes;
  int32_t error = 0;
  std::vector<std::pair<std::u16string, std::u16string>> calls;
  bool operator==(const Outcome&) const = default;
};

template <typename Write>
Outcome OutcomeOf(Write write, std::u16string_view text, bool parens) {
  test::RecordingExternSheet sheets;
  sheets.answers[{u"S1", u"S1"}] = 3;
  Outcome out;
  uint8_t area[kExpressionBuffer];
  try {
    const size_t n = write(text, &sheets, parens, area);
    out.bytes.assign(area, area + n);
  } catch (const Error& e) {
    out.error = e.number();
  }
  out.calls = sheets.calls;
  return out;
}

TEST(Streaming, MatchesTheStepsOnRandomFormulas) {
  const std::u16string alphabet = u"+-*/^()()SUM(AVERAGE(COUNT(E(!!::$$.1234567890ABCS1xyz \\=\u00FC";
  std::mt19937 rng(99);
  for (int i = 0; i < 30000; ++i) {
    std::u16string text;
    const size_t length = rng() % (i % 10 == 0 ? kStreamingLimit + 1 : 40);
    for (size_t k = 0; k < length; ++k) text.push_back(alphabet[rng() % alphabet.size()]);
    const bool parens = (i & 1) != 0;
    ASSERT_EQ(OutcomeOf(WriteExpressionStreaming, text, parens), OutcomeOf(WriteExpressionInSteps, text, parens))
        << test::U8(text);
  }
}

TEST(Streaming, MatchesTheStepsAtTheLimitOfPendingOperators) {
  // 501 characters of "^" fit the stack; the steps would fail only at 502.
  const std::u16string carets(kStreamingLimit, u'^');
  EXPECT_EQ(OutcomeOf(WriteExpressionStreaming, carets, true), OutcomeOf(WriteExpressionInSteps, carets, true));
  EXPECT_EQ(OutcomeOf(WriteExpressionInSteps, carets + u"^", false).error, 9);
}

}  // namespace
}  // namespace brindle
