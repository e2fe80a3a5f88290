#include <gtest/gtest.h>

#include "brindle/text.hpp"
#include "core/case.hpp"
#include "core/int16.hpp"
#include "core/utf8.hpp"
#include "support/test_hosts.hpp"

namespace brindle {
namespace {

using test::ErrorOf;

TEST(Utf8, RoundTripsEveryPlane) {
  const std::string text = "A\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";  // A, u-umlaut, euro, emoji
  const std::u16string u = ToUtf16(text);
  EXPECT_EQ(u, u"A\u00FC\u20AC\U0001F600");
  EXPECT_EQ(ToUtf8(u), text);
}

TEST(Utf8, StrictRejectsEveryMalformedSequence) {
  for (std::string_view bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                               "\xF8\x88\x80\x80\x80", "ok\xE2\x82"}) {
    EXPECT_EQ(ErrorOf([&] { ToUtf16(bad); }), 5) << test::Hex({bad.begin(), bad.end()});
    EXPECT_NE(ToUtf16Lenient(bad).find(u'\uFFFD'), std::u16string::npos);
  }
}

// Decoding into a string that held longer or shorter text before leaves
// exactly the new text, whatever the mix of sequence lengths.
TEST(Utf8, AssignUtf16ReusesTheString) {
  struct Case {
    std::string_view utf8;
    std::u16string_view utf16;
  };
  const Case cases[] = {
      {"=A1*2", u"=A1*2"},
      {"", u""},
      {"A\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80z", u"A\u00FC\u20AC\U0001F600z"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", u"\U0001F600\U0001F600"},
      // Runs of eight ASCII bytes and more, a sequence after them or between.
      {"SheetNumber1!A1:B2\xC3\xBC", u"SheetNumber1!A1:B2\u00FC"},
      {"12345678\xF0\x9F\x98\x80" "abcdefghi", u"12345678\U0001F600abcdefghi"},
  };
  std::u16string out = u"a previous text longer than any below";
  for (const Case& c : cases) {
    ASSERT_TRUE(AssignUtf16(out, c.utf8));
    EXPECT_EQ(out, c.utf16);
  }
  for (std::string_view bad : {"ok\xE2\x82", "\xED\xA0\x80", "ASCII text \xC3 then a cut sequence"})
    EXPECT_FALSE(AssignUtf16(out, bad)) << bad;
}

TEST(Utf8, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
}

TEST(CaseFolding, UsesUnicodeSimpleFolding) {
  EXPECT_TRUE(EqualNoCase(u"\u00DCBERSICHT", u"\u00FCbersicht"));
  EXPECT_TRUE(EqualNoCase(u"\u017Fum", u"SUM"));     // long s folds to s
  EXPECT_TRUE(EqualNoCase(u"\u212A", u"k"));         // Kelvin sign
  EXPECT_TRUE(EqualNoCase(u"\u03A3", u"\u03C2"));    // sigma and final sigma
  EXPECT_FALSE(EqualNoCase(u"\u00DF", u"ss"));       // full folding is not used
  EXPECT_FALSE(EqualNoCase(u"Sheet1", u"Sheet2"));
  EXPECT_EQ(UpperCase(u'\u00DF'), u'\u00DF');        // no single-character upper case
  EXPECT_EQ(UpperCase(u'\u00E9'), u'\u00C9');
  EXPECT_EQ(UpperCase(u'\u0131'), u'I');             // dotless i
}

TEST(Int16, OverflowRaisesErrorSix) {
  EXPECT_EQ(Add16(32766, 1), 32767);
  EXPECT_EQ(ErrorOf([] { Add16(32767, 1); }), 6);
  EXPECT_EQ(ErrorOf([] { Sub16(-32768, 1); }), 6);
  EXPECT_EQ(ErrorOf([] { Mul16(200, 200); }), 6);
  EXPECT_EQ(Low16(65537), 1);
  EXPECT_EQ(Low16(-1), 0xFFFF);
}

TEST(Error, StandardAndHostDescriptions) {
  EXPECT_EQ(std::string(Error(ErrorNumber::ObjectNotSet).what()), "Object variable or With block variable not set");
  EXPECT_EQ(Error(ErrorNumber::SubscriptOutOfRange).description(), u"Subscript out of range");
  const Error host(1234, u"sheet \u00FC missing");
  EXPECT_EQ(host.number(), 1234);
  EXPECT_EQ(host.description(), u"sheet \u00FC missing");
  EXPECT_EQ(std::string(host.what()), "sheet \xC3\xBC missing");
}

}  // namespace
}  // namespace brindle
