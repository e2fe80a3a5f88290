#include "xls/csv.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brindle/text.hpp"
#include "xls/failure.hpp"

namespace brindle::xls {
namespace {

using ::testing::HasSubstr;

// Fields as "record:field=text", in order.
std::vector<std::string> Fields(std::string_view csv) {
  std::vector<std::string> out;
  ParseCsv(csv, "t.csv", [&](uint32_t r, uint32_t f, std::string_view text) {
    out.push_back(std::to_string(r) + ":" + std::to_string(f) + "=" + std::string(text));
  });
  return out;
}

TEST(Csv, Rfc4180FieldsAndLineEnds) {
  struct Case {
    const char* csv;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b\r\nc,d\r\n", {"0:0=a", "0:1=b", "1:0=c", "1:1=d"}},
      {"a,b\nc", {"0:0=a", "0:1=b", "1:0=c"}},
      {"\"x,y\",\"say \"\"hi\"\"\"\n", {"0:0=x,y", "0:1=say \"hi\""}},
      {"\"two\nlines\",z\n", {"0:0=two\nlines", "0:1=z"}},
      // Blank lines keep their rows, with either line end.
      {"a\n\nb\n", {"0:0=a", "2:0=b"}},
      {"a\r\n\r\nb\r\n", {"0:0=a", "2:0=b"}},
      // Empty fields are reported; spaces are kept as written.
      {",x, y ,\n", {"0:0=", "0:1=x", "0:2= y ", "0:3="}},
      {"\xEF\xBB\xBF" "=A1\n", {"0:0==A1"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Fields(c.csv), c.fields) << c.csv;
}

TEST(Csv, MalformedQuotingNamesTheLine) {
  for (const char* csv : {"a,b\nc,\"open\n", "a\nb\"c\n"}) {
    try {
      Fields(csv);
      ADD_FAILURE() << csv;
    } catch (const Failure& e) {
      EXPECT_THAT(e.what(), HasSubstr("t.csv: line ")) << csv;
    }
  }
}

TEST(CsvSheet, ClassifiesFields) {
  const InputSheet sheet = ParseCsvSheet("=A1*2,12,1.5e3,x,,-4\n\n, 7\n", "s.csv", u"S");
  ASSERT_EQ(sheet.cells.size(), 6u);
  const auto is = [&](size_t i, uint32_t row, uint16_t col, CellKind kind) {
    EXPECT_EQ(sheet.cells[i].row, row) << i;
    EXPECT_EQ(sheet.cells[i].column, col) << i;
    EXPECT_EQ(sheet.cells[i].kind, kind) << i;
  };
  is(0, 0, 0, CellKind::Formula);
  EXPECT_EQ(sheet.cells[0].text, u"=A1*2");
  is(1, 0, 1, CellKind::Number);
  EXPECT_EQ(sheet.cells[1].number, 12.0);
  is(2, 0, 2, CellKind::Number);
  EXPECT_EQ(sheet.cells[2].number, 1500.0);
  is(3, 0, 3, CellKind::Text);
  is(4, 0, 5, CellKind::Number);
  EXPECT_EQ(sheet.cells[4].number, -4.0);
  // " 7" is not a number as written: text.
  is(5, 2, 1, CellKind::Text);
  EXPECT_EQ(sheet.cells[5].text, u" 7");
}

TEST(CsvSheet, LimitsNameTheCell) {
  const auto failure = [](const std::string& csv) {
    try {
      ParseCsvSheet(csv, "big.csv", u"Big");
    } catch (const Failure& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  EXPECT_EQ(failure(std::string(65536, '\n') + "1\n"), "big.csv: sheet Big, row 65537, column 1: a sheet has at most 65,536 rows");
  EXPECT_EQ(failure(std::string(256, ',') + "1\n"), "big.csv: sheet Big, row 1, column 257: a sheet has at most 256 columns (A to IV)");
  EXPECT_THAT(failure("ok,\xC3\x28\n"), HasSubstr("big.csv: Big!B1: the text is not valid UTF-8"));
  EXPECT_THAT(failure("1e400\n"), HasSubstr("big.csv: Big!A1: the number 1e400 is too large"));
  EXPECT_THAT(failure(std::string(32768, 'x')), HasSubstr("Big!A1: a cell holds at most 32,767 characters"));
  // The last row and column of the grid are fine, and so are empty fields beyond it.
  EXPECT_EQ(ParseCsvSheet(std::string(65535, '\n') + std::string(255, ',') + "1\n", "ok.csv", u"Ok").cells.size(), 1u);
  EXPECT_TRUE(ParseCsvSheet(std::string(300, ',') + "\n", "ok.csv", u"Ok").cells.empty());
}

TEST(CsvSheet, SheetNameIsTheStem) {
  EXPECT_EQ(SheetNameOfPath("/tmp/data/Q1 sales.csv"), u"Q1 sales");
  EXPECT_EQ(SheetNameOfPath("Übersicht.csv"), u"Übersicht");
  EXPECT_EQ(SheetNameOfPath("book.v2.csv"), u"book.v2");
}

}  // namespace
}  // namespace brindle::xls
