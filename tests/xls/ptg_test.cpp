#include "xls/ptg.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brindle/formula.hpp"
#include "brindle/host_objects.hpp"

namespace brindle::xls {
namespace {

using ::testing::HasSubstr;

std::vector<uint8_t> Record(std::u16string_view text, bool parens) {
  Formula f;
  f.formulaString(text);
  f.DisplayParentheses(parens);
  f.ExternSheet(std::make_shared<ExternSheetTable>(std::vector<std::u16string>{u"Sheet1", u"Sheet2"}));
  return f.Serialize();
}

TEST(ExpressionCheck, AcceptsWellFormedStreams) {
  for (const char16_t* text :
       {u"=1", u"=1+2.5*3", u"=(1+2)*3", u"=2^3^2", u"=2^(3^2)", u"=SUM(A1:A3)", u"=AVERAGE(B2:C4)/2",
        u"=COUNT(A1:B2)+B3", u"=Sheet2!B3*2", u"=SUM(Sheet1:Sheet2!A1:B2)", u"=IV32768", u"=((((1))))",
        u"=A1:B2"})
    for (bool parens : {false, true})
      EXPECT_EQ(ExpressionProblem(RgceOfRecord(Record(text, parens))), "") << parens;
}

TEST(ExpressionCheck, NamesWhatProgramsWouldReject) {
  struct Case {
    const char16_t* text;
    const char* problem;
  } cases[] = {
      {u"=-5", "ptgSub at byte 3 lacks an operand"},
      {u"=1+", "ptgAdd at byte 3 lacks an operand"},
      {u"=*", "ptgMul at byte 0 lacks operands"},
      {u"=(1)(2)", "the expression leaves 2 values, not one"},
      {u"=()", "the expression is empty"},
      {u"=", "the expression is empty"},
      {u"=A", "the expression is empty"},
      {u"=B0", "a reference lies outside the sheet: row 0 (rows 1 to 65,536)"},
      {u"=IW1", "a reference lies outside the sheet: column 257 (columns 1 to 256, A to IV)"},
      {u"=SUM(A1:IW2)", "column 257"},
      {u"=Sheet2!C0", "row 0"},
      {u"=12:13", "column 16384"},
  };
  for (const Case& c : cases)
    for (bool parens : {false, true})
      EXPECT_THAT(ExpressionProblem(RgceOfRecord(Record(c.text, parens))), HasSubstr(c.problem)) << parens;
}

TEST(ExpressionCheck, DecodesEveryTokenKind) {
  const std::vector<uint8_t> record =
      Record(u"=Sheet2!B3+SUM(Sheet1:Sheet2!A1:C4)*AVERAGE($A$1:B2)-COUNT(A1:A2)/2.5^(2)", true);
  const std::vector<Ptg> ptgs = DecodeRgce(RgceOfRecord(record));
  std::vector<std::string> got;
  for (const Ptg& p : ptgs) got.push_back(std::string(PtgName(p)) + " " + PtgMeaning(p, p.xti == 1 ? "Sheet1:Sheet2" : "Sheet2"));
  EXPECT_THAT(got, ::testing::ElementsAre(
                       "ptgRef3dV XTI 0 (Sheet2), cell B3, relative row and column",
                       "ptgArea3d XTI 1 (Sheet1:Sheet2), area A1:C4, relative row and column",
                       "tAttrSum SUM of the value above",
                       "ptgArea area A1:B2, relative row and column",
                       "ptgFuncVarV AVERAGE of 1 argument",
                       "ptgMul * multiply",
                       "ptgAdd + add",
                       "ptgArea area A1:A2, relative row and column",
                       "ptgFuncVarV COUNT of 1 argument",
                       "ptgNum number 2.5",
                       "ptgInt integer 2",
                       "ptgParen display parentheses around the value above",
                       "ptgPower ^ power",
                       "ptgDiv / divide",
                       "ptgSub - subtract"));
  EXPECT_EQ(ptgs[0].rows[0], 2);
  EXPECT_EQ(ptgs[0].columns[0], 0xC001);
  // Bytes this writer never emits end the list and fail the check.
  const uint8_t odd[] = {0x1E, 0x01, 0x00, 0x17, 0x00};
  EXPECT_EQ(DecodeRgce(odd).back().kind, PtgKind::Unknown);
  EXPECT_THAT(ExpressionProblem(odd), HasSubstr("unknown token (code 23) at byte 3"));
  const uint8_t cut[] = {0x44, 0x01};
  EXPECT_THAT(ExpressionProblem(cut), HasSubstr("unknown token"));
}

}  // namespace
}  // namespace brindle::xls
