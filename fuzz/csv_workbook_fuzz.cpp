// The CSV reader and the workbook writer over any bytes: a workbook, or a
// Failure or numbered error that names what is wrong; a stream of records
// that tile it, a BOF and an EOF around each part and FORMULA records whose
// cce fits; the same workbook from the same input again, unless the input
// may call RAND; a container of whole sectors.
//
// Input: 3 bytes of fields (sheets, names, writer options; reader options;
// the formula language), then the sheets' CSV texts, separated by the byte
// 0x1C.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "brindle/workbook.hpp"
#include "fuzz/fuzz_support.hpp"
#include "xls/book.hpp"
#include "xls/compile.hpp"
#include "xls/compound_file.hpp"
#include "xls/csv_import.hpp"
#include "xls/failure.hpp"

namespace brindle::fuzz {
namespace {

constexpr char kSheetBreak = '\x1C';

// Sheet names, good and bad: a repeat that differs in case, a forbidden
// character, one too long.
const char16_t* const kNames[] = {u"Sheet1", u"Sheet2", u"Sheet3", u"sheet1", u"a[b", u"Ünïcode",
                                  u"abcdefghijklmnopqrstuvwxyz012345", u"S p"};
const char kDelimiters[] = {0, ',', ';', '\t', '|', 'x', '"', '\n'};
const char* const kEncodings[] = {"", "ISO-8859-1", "UTF-16LE", "WINDOWS-1252"};

class Bytes : public xls::ByteSink {
 public:
  void Write(std::span<const uint8_t> bytes) override { data.insert(data.end(), bytes.begin(), bytes.end()); }
  std::vector<uint8_t> data;
};

// The reader takes a path: each sheet's text goes through one file in memory.
std::string FileOf(std::string_view text) {
  static const int fd = memfd_create("csv", 0);
  Require(fd >= 0 && ftruncate(fd, 0) == 0, "no file in memory");
  Require(pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()), "the file was not written");
  return "/proc/self/fd/" + std::to_string(fd);
}

struct Built {
  bool ok;
  std::vector<uint8_t> stream;
  std::string failure;
  bool operator==(const Built&) const = default;
};

Built Build(std::string_view input, uint8_t mode, uint8_t reading, uint8_t language) {
  const size_t sheets = 1 + mode % 3;
  const bool odd_names = (mode & 0x04) != 0;
  xls::CsvOptions csv;
  if (const char d = kDelimiters[reading & 7]; d != 0) csv.delimiter = d;
  csv.decimal_comma = (reading & 0x08) != 0;
  csv.no_types = (reading & 0x10) != 0;
  csv.header = (reading & 0x20) != 0;
  csv.encoding = kEncodings[reading >> 6];
  try {
    Workbook book;
    book.DisplayParentheses((mode & 0x08) != 0);
    book.book().options.keep_going = (mode & 0x10) != 0;
    book.book().options.lookup_limit = 100000;  // bounds an input's work
    book.book().options.language = (language & 1) != 0 ? Language::Spec : Language::Full;
    book.book().options.now = 45306.75;  // TODAY and NOW the same in both builds
    std::string_view rest = input;
    for (size_t i = 0; i < sheets; ++i) {
      const size_t end = i + 1 == sheets ? rest.size() : std::min(rest.find(kSheetBreak), rest.size());
      const char16_t* name = kNames[(odd_names ? (mode >> 5) + i : i) % std::size(kNames)];
      Worksheet& sheet = book.AddSheet(std::u16string_view(name));
      xls::ImportCsv(book, sheet, FileOf(rest.substr(0, end)), csv);
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const auto compiled = book.book().Compile();
    Bytes stream;
    book.book().WriteStream(*compiled, stream);
    return {true, std::move(stream.data), {}};
  } catch (const xls::Failure& f) {
    Require(*f.what() != '\0', "a Failure without a message");
    return {false, {}, f.what()};
  } catch (const Error& e) {
    CheckError(Failed{e.number(), std::u16string(e.description())}, std::nullopt, u"");
    return {false, {}, e.what()};
  }
}

// Whether the input may call RAND, whose cached results differ from one
// build to the next: its letters in any case, in any of the encodings read
// (UTF-16 puts a NUL beside each ASCII letter, which is passed over).
bool MayCallRand(std::string_view input) {
  std::string letters;
  for (const char c : input)
    if (c != '\0') letters += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return letters.find("rand") != std::string::npos;
}

void CheckStream(const std::vector<uint8_t>& s) {
  size_t at = 0, bofs = 0, eofs = 0;
  uint16_t last = 0;
  while (at < s.size()) {
    Require(at + 4 <= s.size(), "a record header cut short");
    const uint16_t type = U16At(s, at);
    const size_t length = U16At(s, at + 2);
    Require(at + 4 + length <= s.size(), "a record cut short");
    Require(length <= 8224, "a record longer than BIFF8 allows");
    if (at == 0) Require(type == 0x0809, "the stream does not begin with BOF");
    bofs += type == 0x0809;
    eofs += type == 0x000A;
    if (type == 0x0006)
      Require(length >= 22 && U16At(s, at + 24) == length - 22, "a FORMULA record whose cce does not fit");
    last = type;
    at += 4 + length;
  }
  Require(last == 0x000A && bofs == eofs && bofs >= 2, "parts not each between a BOF and an EOF");
}

}  // namespace
}  // namespace brindle::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brindle;
  using namespace brindle::fuzz;
  Fields in(data, size);
  const uint8_t mode = in.Byte();
  const uint8_t reading = in.Byte();
  const uint8_t language = in.Byte();
  const std::string_view input = Utf8(in.Rest());

  const Built first = Build(input, mode, reading, language);
  if (!MayCallRand(input))
    Require(Build(input, mode, reading, language) == first, "the same input built another workbook");
  if (!first.ok) return 0;
  CheckStream(first.stream);
  const std::vector<uint8_t> file = xls::CompoundFile([&](xls::ByteSink& sink) { sink.Write(first.stream); });
  static constexpr std::array<uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  Require(file.size() % 512 == 0 && file.size() >= 512 + first.stream.size() &&
              std::equal(kSignature.begin(), kSignature.end(), file.begin()),
          "a container that is not whole sectors with its signature");
  return 0;
}
