// The conversion against a plain model of its rules, written the obvious
// way: one operator popped at a time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parse/rpn.hpp"
#include "support/test_hosts.hpp"

namespace brindle {
namespace {

struct Converted {
  std::vector<std::u16string> items;
  std::vector<uint16_t> parens;
  bool operator==(const Converted&) const = default;
};

Converted Model(const std::vector<std::u16string_view>& tokens, bool display_parens) {
  struct Entry {
    char16_t op;
    int level;
  };
  Converted out;
  std::vector<Entry> stack;
  std::vector<size_t> groups;
  int level = 0;
  bool last_is_power = false, last_has_paren = false;
  const auto emit = [&](std::u16string_view item, bool power) {
    out.items.emplace_back(item);
    out.parens.push_back(0);
    last_is_power = power;
    last_has_paren = false;
  };
  const auto pop = [&] {
    const char16_t op = stack.back().op;
    stack.pop_back();
    if (display_parens && op == u'^' && last_is_power && !last_has_paren) ++out.parens.back();
    emit(std::u16string(1, op), op == u'^');
  };
  const auto pop_while = [&](auto qualifies) {
    while (!stack.empty() && stack.back().level == level && qualifies(stack.back().op)) pop();
  };
  for (std::u16string_view t : tokens) {
    const char16_t c = t.size() == 1 ? t[0] : 0;
    if (c == u'+' || c == u'-') {
      pop_while([](char16_t) { return true; });
      stack.push_back({c, level});
    } else if (c == u'*' || c == u'/') {
      pop_while([](char16_t op) { return op != u'+' && op != u'-'; });
      stack.push_back({c, level});
    } else if (c == u'^') {
      stack.push_back({c, level});
    } else if (c == u'(') {
      ++level;
      groups.push_back(out.items.size());
    } else if (c == u')') {
      pop_while([](char16_t) { return true; });
      --level;
      if (!groups.empty()) {
        const size_t start = groups.back();
        groups.pop_back();
        if (display_parens && out.items.size() > start) {
          ++out.parens.back();
          last_has_paren = true;
        }
      }
    } else {
      emit(t, false);
    }
  }
  while (!stack.empty()) pop();
  if (!display_parens) out.parens.assign(out.items.size(), 0);
  return out;
}

TEST(ConvertToRPN, MatchesAPlainModelOnRandomTokenLists) {
  const std::u16string_view kinds[] = {u"1", u"A1", u"+", u"-", u"*", u"/", u"^", u"^", u"(", u")"};
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    std::vector<std::u16string_view> tokens(rng() % 40);
    for (auto& t : tokens) t = kinds[rng() % std::size(kinds)];
    const TokenList list(tokens);
    for (const bool display_parens : {false, true}) {
      Converted got;
      std::vector<uint16_t> parens;
      ReversePolishNotation converter;
      const RpnList rpn = display_parens ? converter.ConvertToRPN(list, parens) : converter.ConvertToRPN(list);
      got.items.assign(rpn.begin(), rpn.end());
      got.parens = display_parens ? parens : std::vector<uint16_t>(rpn.size(), 0);
      std::u16string text;
      for (auto t : tokens) text += t;
      ASSERT_EQ(got, Model(tokens, display_parens)) << test::U8(text) << (display_parens ? " with parens" : "");
    }
  }
}

}  // namespace
}  // namespace brindle
