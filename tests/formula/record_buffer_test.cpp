// Serialize into the caller's buffer, and a formula text kept as a view.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "brindle/formula.hpp"
#include "support/test_hosts.hpp"

namespace brindle {
namespace {

using test::ErrorOf;

std::u16string Ones(int n) {
  std::u16string s = u"=1";
  for (int i = 1; i < n; ++i) s.append(u"+1");
  return s;
}

TEST(SerializeIntoABuffer, WritesTheSameRecordAsTheVector) {
  auto sheets = std::make_shared<test::RecordingExternSheet>();
  sheets->fallback = 0x0102;
  Formula f;
  f.ExternSheet(sheets);
  f.DisplayParentheses(true);
  f.row(7);
  f.result(2.5);
  std::vector<uint8_t> buffer(kMaxRecordSize + 100, 0xEE);
  // The longest record fills kMaxRecordSize bytes exactly; buffers from that
  // size up take it, whether or not they have room past it.
  const std::u16string longest = u"(((" + Ones(2029).substr(1) + u")))";  // 8,120 bytes of expression
  for (const std::u16string& text : {std::u16string(u""), std::u16string(u"=Sheet2!A1*(2+B3)"), longest}) {
    f.formulaString(text);
    const std::vector<uint8_t> record = f.Serialize();
    for (const size_t room : {kMaxRecordSize, kMaxRecordSize + 15, kMaxRecordSize + 100}) {
      const size_t n = f.Serialize(std::span<uint8_t>(buffer.data(), room));
      EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(n)), record) << room;
    }
  }
  EXPECT_EQ(f.Serialize().size(), kMaxRecordSize);
  // Too small a buffer is error 9 before anything is done: no host call.
  f.formulaString(u"=Sheet2!A1");
  sheets->calls.clear();
  EXPECT_EQ(ErrorOf([&] { f.Serialize(std::span<uint8_t>(buffer.data(), kMaxRecordSize - 1)); }), 9);
  EXPECT_TRUE(sheets->calls.empty());
  // A failure of the formula itself is its own error.
  f.formulaString(Ones(2030));
  EXPECT_EQ(ErrorOf([&] { f.Serialize(buffer); }), 9);
  f.formulaString(u"=40000");
  EXPECT_EQ(ErrorOf([&] { f.Serialize(buffer); }), 6);
}

TEST(FormulaStringView, ReadsTheCallersTextUntilTheTextIsSetAgain) {
  CellTable cells;
  cells.Add(u"000!A1", 4.0);
  std::u16string text = u"=A1*2";
  Formula f;
  f.formulaStringView(text);
  EXPECT_EQ(f.CalculateCell(cells), 8.0);
  const std::vector<uint8_t> times_two = f.Serialize();
  text = u"=A1*3" + std::u16string(600, u' ');  // longer than the streaming limit
  EXPECT_EQ(f.CalculateCell(cells), 12.0);
  EXPECT_NE(f.Serialize(), times_two);
  f.formulaString(u"=A1*2");
  text = u"=A1*5";  // no longer read
  EXPECT_EQ(f.Serialize(), times_two);
  EXPECT_EQ(f.CalculateCell(cells), 8.0);
  // A failed setter keeps the view.
  f.formulaStringView(text);
  EXPECT_EQ(ErrorOf([&] { f.formulaString(std::string_view("\xFF")); }), 5);
  EXPECT_EQ(f.CalculateCell(cells), 20.0);
}

TEST(FormulaStringView, TheFullLanguageReadsTheViewToo) {
  const std::u16string text = u"=IF(A1>2,\"big\",{1,2;3,4})";
  Formula copied, viewed;
  for (Formula* f : {&copied, &viewed}) f->Language(Language::Full);
  copied.formulaString(text);
  viewed.formulaStringView(text);
  const std::vector<uint8_t> record = copied.Serialize();
  EXPECT_EQ(viewed.Serialize(), record);
  std::vector<uint8_t> buffer(kMaxRecordSize);
  ASSERT_EQ(viewed.Serialize(buffer), record.size());
  EXPECT_TRUE(std::equal(record.begin(), record.end(), buffer.begin()));
  CellTable cells;
  cells.Add(u"000!A1", 3.0);
  EXPECT_EQ(viewed.Evaluate(cells), copied.Evaluate(cells));
}

TEST(SerializeIntoABuffer, TheFullLanguageWritesItsRecordThere) {
  auto sheets = std::make_shared<test::RecordingExternSheet>();
  sheets->fallback = 0x0203;
  Formula f;
  f.Language(Language::Full);
  f.ExternSheet(sheets);
  f.row(9);
  f.Column(3);
  f.result(-1.5);
  f.Flags(2);
  // The array's data after the tokens, strings of characters above U+00FF,
  // make a record of 8,163 bytes: past kMaxRecordSize, within BIFF8's limit.
  std::u16string items;
  for (int i = 0; i < 16; ++i)
    items += (i ? u",\"" : u"\"") + std::u16string(i < 15 ? 255 : 200, u'\u0416') + u"\"";
  const std::u16string large = u"=Sheet2!A1+SUM({" + items + u"})";
  std::vector<uint8_t> buffer(20000);
  for (const std::u16string& text : {std::u16string(u"=IF(Sheet2!B3>2,{1,\"x\";TRUE,#N/A},A1:B2)"), large}) {
    f.formulaString(text);
    const std::vector<uint8_t> record = f.Serialize();
    std::fill(buffer.begin(), buffer.end(), uint8_t{0xEE});  // every byte of the record is written
    ASSERT_EQ(f.Serialize(buffer), record.size());
    if (text == large) {
      EXPECT_EQ(record.size(), 8163u);
    }
    EXPECT_TRUE(std::equal(record.begin(), record.end(), buffer.begin()));
  }
  // A record longer than the buffer is error 9 once the host has been asked
  // for its sheets, whose errors come first.
  f.formulaString(large);
  sheets->calls.clear();
  EXPECT_EQ(ErrorOf([&] { f.Serialize(std::span<uint8_t>(buffer.data(), kMaxRecordSize)); }), 9);
  EXPECT_EQ(sheets->calls.size(), 1u);
  sheets->fail = [] { throw Error(1234, u"host failed"); };
  EXPECT_EQ(ErrorOf([&] { f.Serialize(std::span<uint8_t>(buffer.data(), kMaxRecordSize)); }), 1234);
}

}  // namespace
}  // namespace brindle
