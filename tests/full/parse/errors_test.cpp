// Every malformed text fails with error 5, the position of the fault in code
// points and what was wrong, and leaves the object and the host as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brindle/formula.hpp"
#include "brindle/host_objects.hpp"
#include "tests/support/test_hosts.hpp"

namespace brindle::test {
namespace {

std::shared_ptr<NameTable> Names() {
  return std::make_shared<NameTable>(std::vector<DefinedName>{{u"Total", {}, false, {}}, {u"F", {}, true, {}}},
                                     std::vector<std::u16string>{u"Sheet1"});
}

// Concatenation by append: GCC 12 warns falsely on operator+ with a literal first.
std::u16string Join(std::initializer_list<std::u16string_view> parts) {
  std::u16string s;
  for (const std::u16string_view p : parts) s.append(p);
  return s;
}

Error SerializeError(std::u16string_view text, std::shared_ptr<ExternSheetObject> sheets = nullptr) {
  Formula f;
  f.Language(Language::Full);
  f.formulaString(text);
  f.ExternSheet(sheets ? sheets : std::make_shared<RecordingExternSheet>());
  f.Names(Names());
  try {
    f.Serialize();
  } catch (const Error& e) {
    return e;
  }
  return Error(0, u"no error");
}

TEST(FullErrors, MalformedTextsNameThePositionAndTheFault) {
  struct Case {
    std::u16string text;
    std::string description;
  } cases[] = {
      {u"=SUM(A1", "position 8: \",\" or \")\" expected"},
      {u"=(1+2", "position 6: \")\" expected"},
      {u"=(1+2))", "position 7: unexpected \")\", no \"(\" before it"},
      {u"=1+", "position 4: an operand expected at the end of the formula"},
      {u"=1+*2", "position 4: an operand expected, found \"*\""},
      {u"=SUM(,", "position 7: an operand expected at the end of the formula"},
      {u"=\"abc", "position 2: the string has no closing quote"},
      {u"=A0", "position 2: row 0 is outside the sheet"},
      {u"=A65537", "position 2: row 65537 is outside the sheet"},
      {u"=A1234567", "position 2: row 1234567 is outside the sheet"},
      {u"=$B$0009999999", "position 2: row 9999999 is outside the sheet"},
      {u"=A99999999999", "position 2: the row number is outside the sheet"},
      {u"=1+B1:A65537", "position 7: row 65537 is outside the sheet"},
      {u"=IW1", "position 2: column IW is outside the sheet"},
      {u"=SUM(A:IW)", "position 8: column IW is outside the sheet"},
      {u"=FOO(1)", "position 2: unknown function \"FOO\""},
      {u"=IFERROR(1,2)", "position 2: BIFF8 has no built-in function \"IFERROR\""},
      {u"=sumifs(A1:A3,B1:B3,1)", "position 2: BIFF8 has no built-in function \"sumifs\""},
      {Join({u"=\"", std::u16string(256, u'x'), u"\""}), "position 2: a string has at most 255 characters"},
      {u"=ROUND(1,2,3)", "position 2: ROUND takes 2 arguments, not 3"},
      {u"=IF(1)", "position 2: IF takes at least 2 arguments, not 1"},
      {u"=PI(1)", "position 2: PI takes 0 arguments, not 1"},
      {u"=CHOOSE(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1)",
       "position 2: CHOOSE takes at most 30 arguments, not 31"},
      {u"=Nope+1", "position 2: unknown name \"Nope\""},
      {u"=Total(1)", "position 2: \"Total\" is a defined name, not a function"},
      {u"=SUM (A1)", "position 6: no space may come between a function's name and \"(\""},
      {u"=A1,B1", "position 4: unexpected \",\": a union needs parentheses"},
      {u"=1:A1", "position 2: a reference expected"},
      {u"=(A1,2)", "position 6: a reference expected"},
      {u"=\"a\" B1", "position 2: a reference expected"},
      {u"=[Book2.xls]Sheet1!A1", "position 2: references to other workbooks are not supported"},
      {u"='C:\\[Book2.xls]Sheet1'!A1", "position 2: references to other workbooks are not supported"},
      {u"=Sheet1!Total", "position 9: names qualified by a sheet are not supported"},
      {u"='Sheet1!A1", "position 2: the quoted sheet name has no closing quote"},
      {u"='Sheet1'A1", "position 10: \"!\" expected after a quoted sheet name"},
      {u"=$A", "position 2: invalid reference \"A\""},
      {u"=#FOO!", "position 2: unknown error literal"},
      {u"=1E", "position 3: the exponent of a number has no digits"},
      {u"=1E400", "position 2: the number is too large"},
      {u"={1,2;3}", "position 8: every row of an array needs as many values as the first"},
      {u"={A1}", "position 3: a number, string, TRUE, FALSE or error value expected in an array, found \"A1\""},
      {u"=1 ~ 2", "position 4: unexpected character \"~\""},
      {u"=2A1", "position 3: an operator or the end of the formula expected, found \"A1\""},
      // The whole token is shown where an operator was expected, and inside an array.
      {u"=A1% B1", "position 6: an operator or the end of the formula expected, found \"B1\""},
      {u"=1%\"a\"", "position 4: an operator or the end of the formula expected, found \"\"a\"\""},
      {u"={1 2}", "position 5: \",\", \";\" or \"}\" expected, found \"2\""},
      {u"={TRUE(}", "position 7: \",\", \";\" or \"}\" expected, found \"(\""},
      {u"={-1:3}", "position 4: a number expected after the sign, found \"1:3\""},
      {u"={- \"a\"}", "position 5: a number expected after the sign, found \"\"a\"\""},
      {u"=#NUL", "position 2: unknown error literal"},
      {u"=#N", "position 2: unknown error literal"},
      {u"=#", "position 2: unknown error literal"},
      {u"=#REF", "position 2: unknown error literal"},
      // Positions count code points: U+1F600 is one, though two UTF-16 units.
      {u"=\"\U0001F600\"+FOO()", "position 6: unknown function \"FOO\""},
      {u"", "position 1: an operand expected at the end of the formula"},
  };
  for (const Case& c : cases) {
    const Error e = SerializeError(c.text);
    EXPECT_EQ(e.number(), 5) << U8(c.text);
    EXPECT_EQ(U8(e.description()), c.description) << U8(c.text);
  }
}

TEST(FullErrors, LimitsOfBiff8AreError9) {
  // ACTUAL_EXPRESSION_SIZE counts a string as 1 + (characters + 1) * 2.
  const std::u16string x(255, u'x');
  const std::u16string at_limit = Join({u"=\"", x, u"\"&\"", x, u"\"&\"", x, u"\""});
  EXPECT_EQ(SerializeError(at_limit).number(), 0);
  const Error e = SerializeError(Join({at_limit, u"&\"", x, u"\""}));
  EXPECT_EQ(e.number(), 9);
  EXPECT_THAT(U8(e.description()), ::testing::HasSubstr("limit of 1,800"));
  std::u16string sums = u"=1";
  for (int k = 0; k < 1000; ++k) sums += u"+1";
  EXPECT_EQ(SerializeError(sums).number(), 9);
}

std::u16string Repeat(std::u16string_view part, int n) {
  std::u16string s;
  for (int k = 0; k < n; ++k) s.append(part);
  return s;
}

// The text is read before the nodes it makes are counted: where the limit
// is passed at a name or an intersection, a fault in the token after it is
// the one raised.
TEST(FullErrors, AFaultInTheTokenAfterTheLastNodeComesBeforeTheLimit) {
  const std::u16string sum = Repeat(u"1+", 900);  // 1,799 nodes, a "+" still to count
  const std::u16string shorter = Repeat(u"1+", 899);
  struct Case {
    std::u16string text;
    int number;
    std::string description;
  } cases[] = {
      {Join({u"=", sum, u"1*Total\"abc"}), 5, "position 1809: the string has no closing quote"},
      {Join({u"=", shorter, u"1*A1:B1 \"abc"}), 5, "position 1808: the string has no closing quote"},
      {Join({u"=", shorter, u"1*A1:B1 #FOO!"}), 5, "position 1808: unknown error literal"},
      {Join({u"=", sum, u"1*Total"}), 9, "position 1804: the formula is longer than BIFF8's limit of 1,800 bytes of tokens"},
  };
  for (const Case& c : cases) {
    const Error e = SerializeError(c.text);
    EXPECT_EQ(e.number(), c.number) << c.description;
    EXPECT_EQ(U8(e.description()), c.description);
  }
}

// The parser recurses into groups and calls: nesting as deep as BIFF8's
// 1,800 bytes of tokens can hold compiles and computes, and anything deeper
// is error 9 where the limit is passed, within the stack (the sanitizer
// builds run this too).
TEST(FullErrors, NestingAsDeepAsTheLimitCompilesAndDeeperIsError9) {
  struct Case {
    std::u16string text;
    int number;               // 0: compiles, to 1,800 bytes of tokens, and computes to `value`
    std::string description;  // of error 9
    double value = 0;
  } cases[] = {
      {Join({u"=", Repeat(u"(", 1797), u"1", Repeat(u")", 1797)}), 0, "", 1},
      {Join({u"=", Repeat(u"-", 1797), u"1"}), 0, "", -1},
      {Join({u"=", Repeat(u"ABS(", 599), u"1", Repeat(u")", 599)}), 0, "", 1},
      {Join({u"=", Repeat(u"(", 1798), u"1", Repeat(u")", 1798)}), 9, "more than BIFF8's limit of 1,800"},
      {Join({u"=", Repeat(u"(", 3000), u"1", Repeat(u")", 3000)}), 9, "position 1802: "},
      {Join({u"=", Repeat(u"(", 200000), u"1"}), 9, "position 1802: "},
      {Join({u"=", Repeat(u"-", 100000), u"1"}), 9, "position 3602: "},
      {Join({u"=", Repeat(u"-(", 100000)}), 9, "position 3603: "},
      {Join({u"=", Repeat(u"ABS(", 100000), u"1"}), 9, "position 7202: "},
      {Join({u"=", Repeat(u"F(", 100000)}), 9, "position 3602: "},  // F: a name that is a function
      {Join({u"=", Repeat(u"IF(1,", 100000)}), 9, "position 9002: "},
      {Join({u"=", Repeat(u"CHOOSE(1,", 100000)}), 9, "position 16202: "},
      {Join({u"=", Repeat(u"(A1,", 100000)}), 9, "position 7202: "},
      {Join({u"=", Repeat(u"A1:(", 100000)}), 9, "position 7202: "},
      {Join({u"=", Repeat(u"{1}+(", 100000)}), 9, "position 9002: "},
  };
  for (const Case& c : cases) {
    const std::string shown = U8(c.text.substr(0, 12)) + "... (" + std::to_string(c.text.size()) + ")";
    const Error e = SerializeError(c.text);
    EXPECT_EQ(e.number(), c.number) << shown;
    if (c.number != 0) {
      EXPECT_THAT(U8(e.description()), ::testing::HasSubstr(c.description)) << shown;
      continue;
    }
    Formula f;
    f.Language(Language::Full);
    f.formulaString(c.text);
    const std::vector<uint8_t> record = f.Serialize();
    EXPECT_EQ(record[24] | record[25] << 8, 1800) << shown;
    EXPECT_EQ(f.Evaluate(static_cast<CellGrid*>(nullptr)), Outcome(c.value)) << shown;
  }
}

TEST(FullErrors, HostErrorsPassThroughAndAFailureTouchesNothing) {
  auto sheets = std::make_shared<RecordingExternSheet>();
  sheets->fail = [] { throw Error(1234, u"host refused"); };
  const Error host = SerializeError(u"=1+Sheet2!A1", sheets);
  EXPECT_EQ(host.number(), 1234);
  EXPECT_EQ(U8(host.description()), "host refused");
  // A fault anywhere in the text fails before any sheet span is asked for.
  auto table = std::make_shared<ExternSheetTable>(std::vector<std::u16string>{u"Sheet1", u"Sheet2"});
  EXPECT_EQ(SerializeError(u"=Sheet2!A1+FOO(1)", table).number(), 5);
  EXPECT_TRUE(table->entries().empty());
  EXPECT_EQ(SerializeError(u"='Sheet 9'!A1", table).number(), 5);  // the table names the sheet it lacks
  // Without an extern-sheet object, a sheet-qualified reference is error 91.
  Formula f;
  f.Language(Language::Full);
  f.formulaString(u"=1+Sheet2!A1");
  try {
    f.Serialize();
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 91);
    EXPECT_EQ(U8(e.description()), "position 4: a sheet-qualified reference needs an extern-sheet object");
  }
  // The object keeps its text: the same failure twice, then a good record.
  f.formulaString(u"=1+");
  EXPECT_EQ(ErrorOf([&] { f.Serialize(); }), 5);
  EXPECT_EQ(ErrorOf([&] { f.Serialize(); }), 5);
  f.formulaString(u"=1+2");
  EXPECT_EQ(f.Serialize().size(), 33u);
}

}  // namespace
}  // namespace brindle::test
