/*
 * Checks how Referencer turns the text of a reference into token bytes. Encode gives a new
 * Referencer its sheet host and serializes one text; a sheet in the text makes it ask that host
 * for the index of a span. The recording host keeps the names asked for, so a case can check bytes
 * and calls together.
 */
#include <gtest/gtest.h>

#include "reference/referencer.hpp"
#include "support/test_hosts.hpp"

namespace brindle {
namespace {

using test::Bytes;
using test::ErrorOf;
using test::Hex;
using Calls = std::vector<std::pair<std::u16string, std::u16string>>;

std::vector<uint8_t> Encode(std::u16string_view reference, ExternSheetObject* sheets) {
  Referencer r;
  r.ExternSheet(sheets);
  const PtgBytes b = r.Serialize(reference);
  return {b.data.begin(), b.data.begin() + b.size};
}

TEST(Referencer, EncodesTheFourShapes) {
  const struct {
    std::u16string_view reference;
    // Only the low 16 bits reach the token: 65537 is 0x10001 and is written as 01 00.
    int32_t answer;
    // Numbers are little-endian: B3 gives row 2 as 02 00 and column 1, with the top two bits set,
    // as 01 C0. An area holds both rows, then both columns, in the order written, so C4:A1 is not
    // sorted.
    std::string_view bytes;
    Calls calls;
  } cases[] = {
      {u"B3", 0, "44 02 00 01 C0", {}},
      {u"$A$1", 0, "44 00 00 00 C0", {}},
      {u"A1:C4", 0, "25 00 00 03 00 00 C0 02 C0", {}},
      {u"C4:A1", 0, "25 03 00 00 00 02 C0 00 C0", {}},
      {u"SUM(A1:A3)", 0, "25 00 00 02 00 00 C0 00 C0", {}},
      {u"AVERAGE(B2)", 0, "44 01 00 01 C0", {}},
      {u"Sheet2!B3", 1, "5A 01 00 02 00 01 C0", {{u"Sheet2", u"Sheet2"}}},
      {u"$Sheet2!B3", 1, "5A 01 00 02 00 01 C0", {{u"Sheet2", u"Sheet2"}}},
      {u"Sheet1:Sheet3!A1:B2", 0, "3B 00 00 00 00 01 00 00 C0 01 C0", {{u"Sheet1", u"Sheet3"}}},
      {u"SUM(Sheet2!A1:A3)", 1, "3B 01 00 00 00 02 00 00 C0 00 C0", {{u"Sheet2", u"Sheet2"}}},
      {u"Sheet1:$Sheet3!A1", 2, "5A 02 00 00 00 00 C0", {{u"Sheet3", u"Sheet3"}}},
      {u"$!A1", 7, "44 00 00 00 C0", {{u"", u""}}},          // the answer is ignored
      {u":Sheet3!A1", 7, "44 00 00 00 C0", {{u"", u"Sheet3"}}},  // no first sheet: 2-D
      {u"sheet2!b3", 65537, "5A 01 00 02 00 01 C0", {{u"sheet2", u"sheet2"}}},  // low 16 bits
      {u"S!A1", -1, "5A FF FF 00 00 00 C0", {{u"S", u"S"}}},
      {u"B0", 0, "44 FF FF 01 C0", {}},  // no range check: row -1
      {u"AAAA1", 0, "44 00 00 66 C7", {}},  // column 18,278 keeps its low 14 bits under the flags
      {u"$xfd$0001", 0, "44 00 00 FF FF", {}},
  };
  for (const auto& c : cases) {
    test::RecordingExternSheet sheets;
    sheets.fallback = c.answer;
    EXPECT_EQ(Hex(Encode(c.reference, &sheets)), c.bytes) << test::U8(c.reference);
    EXPECT_EQ(sheets.calls, c.calls) << test::U8(c.reference);
  }
}

TEST(Referencer, Errors) {
  test::RecordingExternSheet sheets;
  const std::u16string far(40000, u'A');
  const struct {
    std::u16string_view reference;
    // False passes a null host. "Sheet2!B3" then gives 91, but "!A1" still gives 5, so the empty
    // text before the "!" is refused before the host is needed.
    bool with_sheets;
    int32_t error;
  } cases[] = {
      {u"SUM(", true, 5},       {u"!A1", true, 5},       {u"SUM(!A1)", true, 5},
      {u"Sheet2!B3", false, 91}, {u"$!A1", false, 91},   {u"!A1", false, 5},
      {u"Sheet2!", true, 13},   {u"A1:", true, 13},      {u"SUM()", true, 13},
      {u"A1:IV", true, 13},     {u"IV:A1", true, 13},    {u"A99999:A1", true, 6},
      {u"ZZZZZZZZZZ1", true, 6}, {u"A1234567890", true, 6}, {u"A99999999999", true, 6},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf([&] { Encode(c.reference, c.with_sheets ? &sheets : nullptr); }), c.error)
        << test::U8(c.reference);
  // A "!" at position 32,767 or later.
  std::u16string late(32766, u'A');
  EXPECT_EQ(ErrorOf([&] { Encode(late + u"!A1", &sheets); }), 6);
  // Positions count from 1: after 32,766 letters the "!" is character 32,767, and one letter fewer
  // brings it to the last accepted place.
  late.pop_back();
  EXPECT_EQ(Hex(Encode(late + u"!A1", &sheets)), "5A 00 00 00 00 00 C0");  // position 32,766 is fine
  // So many letters would overflow as a column too, so 13 and not 6 shows that the missing row is
  // reported first.
  EXPECT_EQ(ErrorOf([&] { Encode(u"A1:" + far, &sheets); }), 13);   // ":" early, the second cell has no digit
}

TEST(Referencer, AsksForTheXtiIndexBeforeConvertingCells) {
  test::RecordingExternSheet sheets;
  sheets.fail = [] { throw Error(1234, u"no such span"); };
  try {
    // This cell has no digit, so converting it first would raise 13 instead of the host's 1234.
    Encode(u"Sheet2!ZZZZZZ", &sheets);
    FAIL() << "expected the host's error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 1234);
    EXPECT_EQ(e.description(), u"no such span");
  }
  EXPECT_EQ(sheets.calls.size(), 1u);
}

}  // namespace
}  // namespace brindle
