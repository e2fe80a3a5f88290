// The batch line reader over any bytes, arriving in pieces of any size:
// the lines are those of the input; a line longer than the bound is
// passed over; every other non-blank line gets exactly one answer, a JSON
// object of one of the answer's shapes, whose record is well formed; the same
// line gives the same answer again, unless it may read the clock or draw
// random numbers. Each line is answered in a heap block of
// its bytes and its line break, so that a read past them is caught.
//
// Input: 2 bytes of fields (the longest line, the size of each read), then
// the lines.
#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "cli/batch_line.hpp"
#include "cli/line_reader.hpp"
#include "fuzz/fuzz_support.hpp"

namespace brindle::fuzz {
namespace {

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// Whether any text of the line, JSON escapes decoded, names RAND, NOW or
// TODAY in any case: in the formula, a name's formula or anywhere else. Its
// answer may then change from one call to the next (a fresh random number; a
// clock that moved on a second) and is not compared with a second one.
// Read as events, so that no nesting of the line's JSON takes stack.
class VolatileScan : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, VolatileScan> {
 public:
  bool found = false;
  bool String(const char* s, rapidjson::SizeType n, bool) {
    std::string upper(s, n);
    for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    for (const char* word : {"RAND", "NOW", "TODAY"}) found |= upper.find(word) != std::string::npos;
    return true;
  }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return String(s, n, copy); }
};

bool MayVary(std::string_view line) {
  VolatileScan scan;
  rapidjson::MemoryStream bytes(line.data(), line.size());
  rapidjson::Reader reader;
  reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(bytes, scan);
  return scan.found;
}

unsigned Hex(char c) { return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'a' + 10); }

// One answer: a JSON object with one of the answer's shapes.
void CheckAnswer(const std::string& answer) {
  Require(!answer.empty() && answer.back() == '\n', "an answer without its line break");
  Require(answer.find('\n') == answer.size() - 1, "an answer of more than one line");
  rapidjson::Document parsed;
  parsed.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(answer.data(), answer.size() - 1);
  const rapidjson::Document& doc = parsed;
  Require(!doc.HasParseError() && doc.IsObject(), "an answer that is not a JSON object");
  const bool answered = doc.HasMember("input_error") || doc.HasMember("error") || doc.HasMember("record") ||
                        doc.HasMember("serialize_error") || doc.HasMember("value") || doc.HasMember("calculate_error");
  Require(answered, "an answer of no known shape");
  if (const auto error = doc.FindMember("error"); error != doc.MemberEnd())
    Require(error->value["number"].GetInt() == 7, "a line error other than out of memory");
  for (const char* field : {"serialize_error", "calculate_error"}) {
    const auto e = doc.FindMember(field);
    if (e != doc.MemberEnd()) Require(IsComponentError(e->value["number"].GetInt()), "an unnumbered error");
  }
  if (const auto record = doc.FindMember("record"); record != doc.MemberEnd()) {
    const std::string_view hex(record->value.GetString(), record->value.GetStringLength());
    Require(hex.size() % 2 == 0, "a record of odd hex");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(Hex(hex[i]) << 4 | Hex(hex[i + 1])));
    CheckTokens(bytes);
  }
}

// The line in a heap block of exactly its size and its line break, answered.
std::string Answer(cli::BatchLine& processor, std::string_view line) {
  std::unique_ptr<char[]> own(new char[line.size() + 1]);
  std::copy(line.begin(), line.end(), own.get());
  own[line.size()] = '\n';
  std::string out;
  processor.Process(own.get(), line.size(), out);
  return out;
}

}  // namespace
}  // namespace brindle::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brindle;
  using namespace brindle::fuzz;
  Fields in(data, size);
  const size_t max_line = 1 + in.Byte() * 8u;
  const size_t piece = 1 + in.Byte() % 64u;
  const std::string_view input = Utf8(in.Rest());

  size_t at = 0;
  cli::LineReader reader(
      [&](char* to, size_t room) -> ssize_t {
        const size_t n = std::min({room, piece, input.size() - at});
        std::copy_n(input.data() + at, n, to);
        at += n;
        return static_cast<ssize_t>(n);
      },
      max_line, 16);
  // One for the whole run, for nothing may carry over; at most 100,000
  // lookups, which bounds an input's work.
  static cli::BatchLine processor(100000);
  size_t start = 0;  // where the expected next line begins in the input
  for (;;) {
    const cli::LineReader::Line line = reader.Next();
    if (line.status == cli::LineReader::Status::kEnd) break;
    Require(line.status != cli::LineReader::Status::kFailed && line.status != cli::LineReader::Status::kOutOfMemory,
            "the reader failed");
    Require(start < input.size(), "a line after the end of the input");
    const size_t newline = std::min(input.find('\n', start), input.size());
    const std::string_view expected = input.substr(start, newline - start);
    start = newline + 1;
    Require(line.length == expected.size(), "a line of another length than the input's");
    if (line.status == cli::LineReader::Status::kTooLong) {
      Require(expected.size() > max_line, "a line within the bound passed over");
      continue;
    }
    Require(expected.size() <= max_line, "a line beyond the bound kept");
    Require(std::string_view(line.text, line.length) == expected, "a line of other bytes than the input's");

    const std::string answer = Answer(processor, expected);
    if (IsBlank(expected)) {
      Require(answer.empty(), "an answer to a blank line");
      continue;
    }
    CheckAnswer(answer);
    if (!MayVary(expected)) Require(Answer(processor, expected) == answer, "the same line answered differently");
  }
  Require(start >= input.size(), "lines of the input not read");
  return 0;
}
