// `brindle batch` driven from outside: input lines through a pipe, output
// lines compared in full.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/cli/child_process.hpp"

namespace brindle::test {
namespace {

// One input line and the output line it must give; a null `expected` means
// the line gives none (a blank line).
struct Case {
  const char* input;
  const char* expected;
};

// Runs every case through one process, in order, so that each line also
// shows that nothing of the line before it carries over.
void ExpectOutputs(std::span<const Case> cases) {
  std::string input;
  std::vector<const Case*> answered;
  for (const Case& c : cases) {
    input += c.input;
    input += '\n';
    if (c.expected != nullptr) answered.push_back(&c);
  }
  const BatchRun run = RunBatch(input);
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> lines = SplitLines(run.output);
  ASSERT_EQ(lines.size(), answered.size()) << run.output;
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], answered[i]->expected) << "input: " << answered[i]->input;
}

TEST(BatchSerialize, RecordFieldsAndTheirBitPatterns) {
  const Case cases[] = {
      {R"j({"formula":"=1+2.5*3","row":2,"column":1,"cell_style":15,"result":8.5,"do":["serialize"]})j",
       R"j({"record": "06002700020001000f00000000000000214000000000000011001e01001f00000000000004401e03000503", "xti_calls": []})j"},
      {R"j({"formula":"","do":["serialize"]})j",
       R"j({"record": "0600160000000000000000000000000000000000000000000000", "xti_calls": []})j"},
      // 40000 and 65535 are taken as their 16-bit patterns.
      {R"j({"formula":"=1","row":40000,"column":65535,"cell_style":-1,"flags":3,"do":["serialize"]})j",
       R"j({"record": "06001900409cffffffff000000000000000003000000000003001e0100", "xti_calls": []})j"},
      {R"j({"formula":"=1","row":-32768,"column":32767,"cell_style":40000,"do":["serialize"]})j",
       R"j({"record": "060019000080ff7f409c000000000000000000000000000003001e0100", "xti_calls": []})j"},
      // Integral numbers written with a fraction or an exponent count as integers.
      {R"j({"formula":"=1","row":2.0,"column":1e2,"do":["serialize"]})j",
       R"j({"record": "06001900020064000000000000000000000000000000000003001e0100", "xti_calls": []})j"},
      // The result's 8 bytes: a NaN payload, -0 (as bits and as a number), 0.1, -infinity.
      {R"j({"formula":"=1","result_bits":"7FF8000000000001","do":["serialize"]})j",
       R"j({"record": "06001900000000000000010000000000f87f00000000000003001e0100", "xti_calls": []})j"},
      {R"j({"formula":"=1","result_bits":"8000000000000000","do":["serialize"]})j",
       R"j({"record": "06001900000000000000000000000000008000000000000003001e0100", "xti_calls": []})j"},
      {R"j({"formula":"=1","result":-0.0,"do":["serialize"]})j",
       R"j({"record": "06001900000000000000000000000000008000000000000003001e0100", "xti_calls": []})j"},
      {R"j({"formula":"=1","result":0.1,"do":["serialize"]})j",
       R"j({"record": "060019000000000000009a9999999999b93f00000000000003001e0100", "xti_calls": []})j"},
      {R"j({"formula":"=1","result_bits":"fff0000000000000","do":["serialize"]})j",
       R"j({"record": "06001900000000000000000000000000f0ff00000000000003001e0100", "xti_calls": []})j"},
      // Nothing of the lines before carries over.
      {R"j({"formula":"=1","do":["serialize"]})j",
       R"j({"record": "06001900000000000000000000000000000000000000000003001e0100", "xti_calls": []})j"},
  };
  ExpectOutputs(cases);
}

TEST(BatchSerialize, ExternSheetModesAndTheCallsMade) {
  const Case cases[] = {
      // auto: each new exact pair gets the next index, a pair seen before its own again.
      {R"j({"formula":"=Sheet2!A1+sheet2!B1+Sheet2!C1","extern_sheet":"auto","do":["serialize"]})j",
       R"j({"record": "06002d00000000000000000000000000000000000000000017005a0000000000c05a0100000001c0035a0000000002c003", )j"
       R"j("xti_calls": [["Sheet2", "Sheet2"], ["sheet2", "sheet2"], ["Sheet2", "Sheet2"]]})j"},
      // The numbering starts again on every line.
      {R"j({"formula":"=Sheet3!B2","extern_sheet":"auto","do":["serialize"]})j",
       R"j({"record": "06001d00000000000000000000000000000000000000000007005a0000010001c0", "xti_calls": [["Sheet3", "Sheet3"]]})j"},
      {R"j({"formula":"=SUM(Sheet1:Sheet3!A1:B2)","extern_sheet":"auto","do":["serialize"]})j",
       R"j({"record": "0600250000000000000000000000000000000000000000000f003b00000000010000c001c019100000", )j"
       R"j("xti_calls": [["Sheet1", "Sheet3"]]})j"},
      // Listed: the first triple for a pair wins; only the index's low 16 bits reach the token.
      {R"j({"formula":"=Sheet2!A1+Sheet3!B2","extern_sheet":[["Sheet2","Sheet2",7],["Sheet2","Sheet2",9],["Sheet3","Sheet3",65538]],"do":["serialize"]})j",
       R"j({"record": "0600250000000000000000000000000000000000000000000f005a0700000000c05a0200010001c003", )j"
       R"j("xti_calls": [["Sheet2", "Sheet2"], ["Sheet3", "Sheet3"]]})j"},
      {R"j({"formula":"=Sheet1:Sheet3!A1","extern_sheet":[["Sheet1","Sheet3",-1]],"do":["serialize"]})j",
       R"j({"record": "06001d00000000000000000000000000000000000000000007005affff000000c0", "xti_calls": [["Sheet1", "Sheet3"]]})j"},
      // Matched exactly; a pair not listed fails with error 5, and the calls
      // made up to the failure are still reported.
      {R"j({"formula":"=Sheet2!A1","extern_sheet":[["sheet2","sheet2",1]],"do":["serialize"]})j",
       R"j({"serialize_error": {"number": 5, "description": "Invalid procedure call or argument"}, "xti_calls": [["Sheet2", "Sheet2"]]})j"},
      {R"j({"formula":"=Sheet2!A1+Sheet3!B2+Sheet4!C3","extern_sheet":[["Sheet2","Sheet2",7]],"do":["serialize"]})j",
       R"j({"serialize_error": {"number": 5, "description": "Invalid procedure call or argument"}, )j"
       R"j("xti_calls": [["Sheet2", "Sheet2"], ["Sheet3", "Sheet3"]]})j"},
      {R"j({"formula":"=Sheet2!A1","extern_sheet":[],"do":["serialize"]})j",
       R"j({"serialize_error": {"number": 5, "description": "Invalid procedure call or argument"}, "xti_calls": [["Sheet2", "Sheet2"]]})j"},
      // No extern-sheet object: error 91, no calls.
      {R"j({"formula":"=Sheet2!A1","do":["serialize"]})j",
       R"j({"serialize_error": {"number": 91, "description": "Object variable or With block variable not set"}, "xti_calls": []})j"},
      {R"j({"formula":"=Sheet2!A1","extern_sheet":null,"do":["serialize"]})j",
       R"j({"serialize_error": {"number": 91, "description": "Object variable or With block variable not set"}, "xti_calls": []})j"},
      // Names are written as UTF-8, escaped where JSON needs it.
      {R"j({"formula":"=Ünïcode!A1+a\"b!B1+😀!C1","extern_sheet":"auto","do":["serialize"]})j",
       R"j({"record": "06002d00000000000000000000000000000000000000000017005a0000000000c05a0100000001c0035a0200000002c003", )j"
       R"j("xti_calls": [["Ünïcode", "Ünïcode"], ["a\"b", "a\"b"], ["😀", "😀"]]})j"},
  };
  ExpectOutputs(cases);
}

TEST(BatchInput, EveryKindOfInputErrorAndBlankLines) {
  const Case cases[] = {
      {"", nullptr},
      {" \t ", nullptr},
      {"\r", nullptr},
      {"nope", R"j({"input_error": "not valid JSON at byte 1: Invalid value."})j"},
      {R"j({"formula":"=1"} x)j", R"j({"input_error": "not valid JSON at byte 17: The document root must not be followed by other values."})j"},
      {R"j({"formula":"=\ud800"})j", R"j({"input_error": "not valid JSON at byte 13: The surrogate pair in string is invalid."})j"},
      {"{\"formula\":\"=\xff\"}", R"j({"input_error": "not valid JSON at byte 13: Invalid encoding in string."})j"},
      {R"j([1,2])j", R"j({"input_error": "not a JSON object"})j"},
      {R"j("text")j", R"j({"input_error": "not a JSON object"})j"},
      {R"j({})j", R"j({"input_error": "missing field 'formula'"})j"},
      {R"j({"formula":"=1","rwo":1})j", R"j({"input_error": "unknown field 'rwo'"})j"},
      {R"j({"formula":"=1","Row":1})j", R"j({"input_error": "unknown field 'Row'"})j"},
      {R"j({"formula":"=1","formula":"=2"})j", R"j({"input_error": "duplicate field 'formula'"})j"},
      {R"j({"formula":1})j", R"j({"input_error": "formula: must be a string"})j"},
      {R"j({"formula":"=\udc00"})j", R"j({"input_error": "formula: not valid Unicode text"})j"},
      {R"j({"formula":"=1","row":"2"})j", R"j({"input_error": "row: must be an integer"})j"},
      {R"j({"formula":"=1","column":1.5})j", R"j({"input_error": "column: must be an integer"})j"},
      {R"j({"formula":"=1","cell_style":65536})j", R"j({"input_error": "cell_style: out of range, -32768 to 65535"})j"},
      {R"j({"formula":"=1","flags":-32769})j", R"j({"input_error": "flags: out of range, -32768 to 65535"})j"},
      {R"j({"formula":"=1","this_sheet":18446744073709551615})j", R"j({"input_error": "this_sheet: out of range, -32768 to 65535"})j"},
      {R"j({"formula":"=1","row":1e20})j", R"j({"input_error": "row: out of range, -32768 to 65535"})j"},
      {R"j({"formula":"=1","result":"1"})j", R"j({"input_error": "result: must be a number"})j"},
      {R"j({"formula":"=1","result":1,"result_bits":"0000000000000000"})j", R"j({"input_error": "result and result_bits: give one, not both"})j"},
      {R"j({"formula":"=1","result_bits":"7ff800000000000"})j", R"j({"input_error": "result_bits: must be a string of exactly 16 hex digits"})j"},
      {R"j({"formula":"=1","result_bits":"7ff800000000000g"})j", R"j({"input_error": "result_bits: must be a string of exactly 16 hex digits"})j"},
      {R"j({"formula":"=1","result_bits":" 7ff80000000000 "})j", R"j({"input_error": "result_bits: must be a string of exactly 16 hex digits"})j"},
      {R"j({"formula":"=1","result_bits":1})j", R"j({"input_error": "result_bits: must be a string of exactly 16 hex digits"})j"},
      {R"j({"formula":"=1","sheet_names":"Sheet1"})j", R"j({"input_error": "sheet_names: must be an array of strings or an object with lower_bound and names"})j"},
      {R"j({"formula":"=1","sheet_names":["a",1]})j", R"j({"input_error": "sheet_names[1]: must be a string"})j"},
      {R"j({"formula":"=1","sheet_names":{"names":[]}})j", R"j({"input_error": "sheet_names: missing field 'lower_bound'"})j"},
      {R"j({"formula":"=1","sheet_names":{"lower_bound":0}})j", R"j({"input_error": "sheet_names: missing field 'names'"})j"},
      {R"j({"formula":"=1","sheet_names":{"lower_bound":0,"names":[],"name":[]}})j", R"j({"input_error": "sheet_names: unknown field 'name'"})j"},
      {R"j({"formula":"=1","sheet_names":{"lower_bound":40000,"names":[]}})j", R"j({"input_error": "sheet_names.lower_bound: out of range, -32768 to 32767"})j"},
      {R"j({"formula":"=1","sheet_names":{"lower_bound":0,"names":"a"}})j", R"j({"input_error": "sheet_names.names: must be an array of strings"})j"},
      {R"j({"formula":"=1","extern_sheet":"Auto"})j", R"j({"input_error": "extern_sheet: must be null, 'auto' or a list of [first, last, index]"})j"},
      {R"j({"formula":"=1","extern_sheet":{}})j", R"j({"input_error": "extern_sheet: must be null, 'auto' or a list of [first, last, index]"})j"},
      {R"j({"formula":"=1","extern_sheet":[["a","a",1],["b","b"]]})j", R"j({"input_error": "extern_sheet[1]: must be [first, last, index]"})j"},
      {R"j({"formula":"=1","extern_sheet":[[1,"a",1]]})j", R"j({"input_error": "extern_sheet[0][0]: must be a string"})j"},
      {R"j({"formula":"=1","extern_sheet":[["a","b",4294967296]]})j", R"j({"input_error": "extern_sheet[0][2]: out of range, -2147483648 to 4294967295"})j"},
      {R"j({"formula":"=1","cells":[]})j", R"j({"input_error": "cells: must be an object"})j"},
      {R"j({"formula":"=1","cells":{"000!A1":[1]}})j", R"j({"input_error": "cells['000!A1']: must be null, a number, a Boolean, a string or {'item': value}"})j"},
      {R"j({"formula":"=1","cells":{"000!A1":{"itm":1}}})j", R"j({"input_error": "cells['000!A1']: an object here must be {'item': value}"})j"},
      {R"j({"formula":"=1","cells":{"000!A1":{"item":1,"x":2}}})j", R"j({"input_error": "cells['000!A1']: an object here must be {'item': value}"})j"},
      {R"j({"formula":"=1","cells":{"000!A1":{"item":{}}}})j", R"j({"input_error": "cells['000!A1']: must be null, a number, a Boolean, a string or {'item': value}"})j"},
      {R"j({"formula":"=1","do":[]})j", R"j({"input_error": "do: must be a non-empty list of 'serialize' and 'calculate'"})j"},
      {R"j({"formula":"=1","do":"serialize"})j", R"j({"input_error": "do: must be a non-empty list of 'serialize' and 'calculate'"})j"},
      {R"j({"formula":"=1","do":["serialize","evaluate"]})j", R"j({"input_error": "do[1]: must be 'serialize' or 'calculate'"})j"},
      {R"j({"formula":"=1","trace":1})j", R"j({"input_error": "trace: must be true or false"})j"},
      // A field name that is not valid text is still reported as text.
      {R"j({"formula":"=1","\udc00":1})j", R"j({"input_error": "unknown field '���'"})j"},
      // Processing goes on after errors.
      {R"j({"formula":"=2","do":["serialize"]})j",
       R"j({"record": "06001900000000000000000000000000000000000000000003001e0200", "xti_calls": []})j"},
  };
  ExpectOutputs(cases);
}

TEST(BatchInput, NulByteInsideALine) {
  const std::string input = std::string(R"j({"formula":"=1"})j") + '\0' + " x\n";
  const BatchRun run = RunBatch(input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "{\"input_error\": \"not valid JSON at byte 16: a NUL byte\"}\n");
}

// A multi-byte UTF-8 sequence or an escape cut off by the end of its line:
// the line is an input error, and the line after it is read as it is, not
// taken into the sequence (nor overwritten by it).
TEST(BatchInput, SequencesCutOffByTheEndOfTheLine) {
  const char* const cut[] = {"\xf4", "\xf0\x90", "\xe2\x82", "\xc3", "\\", "\\u00", "\\ud83d\\u"};
  const char* const prefixes[] = {R"j({"formula": ")j", R"j({"formula": "\n)j", R"j({"cells": {")j"};
  for (const char* prefix : prefixes) {
    for (const char* tail : cut) {
      const std::string line = std::string(prefix) + tail;
      const BatchRun run = RunBatch(line + "\n" + R"j({"formula": "=1", "do": ["calculate"]})j" + "\n" + line);
      EXPECT_EQ(run.status, 0);
      const std::vector<std::string> out = SplitLines(run.output);
      ASSERT_EQ(out.size(), 3u) << line;
      EXPECT_EQ(out[0].rfind(R"j({"input_error": "not valid JSON at byte )j", 0), 0u) << line << "\n" << out[0];
      EXPECT_EQ(out[1], R"j({"value": 1, "value_bits": "3ff0000000000000"})j") << line;
      EXPECT_EQ(out[2], out[0]) << line;
    }
  }
}

// Numbers as the nearest double, whatever their form: a zero with an
// exponent is zero, with its sign.
TEST(BatchInput, NumbersAreReadExactly) {
  const auto record_of = [](const char* num_bytes) {
    return std::string(R"j({"record": "06001900000000000000)j") + num_bytes + R"j(00000000000003001e0100", "xti_calls": []})j";
  };
  const std::string zero = record_of("0000000000000000"), minus_zero = record_of("0000000000000080");
  const std::string input_cases[][2] = {
      {"0e111", zero}, {"-0e300", minus_zero}, {"0.000e5", zero}, {"0e-400", zero}, {"-0.0", minus_zero},
      {"1e-400", zero}, {"-1e-400", minus_zero}, {"4.9e-324", record_of("0100000000000000")},
      {"2.2250738585072011e-308", record_of("ffffffffffff0f00")}, {"0.1", record_of("9a9999999999b93f")},
      {"123456789012345678901234567890", record_of("3e376cff90eef845")}, {"-9223372036854775809", record_of("000000000000e0c3")},
      {"1e308", record_of("a0c8eb85f3cce17f")},
      {"1e309", R"j({"input_error": "not valid JSON at byte 25: Number too big to be stored in double."})j"},
      {"1.8e308", R"j({"input_error": "not valid JSON at byte 25: Number too big to be stored in double."})j"},
  };
  std::vector<Case> cases;
  std::vector<std::string> inputs;
  for (const auto& [number, expected] : input_cases)
    inputs.push_back(R"j({"formula":"=1","result":)j" + number + R"j(,"do":["serialize"]})j");
  for (size_t i = 0; i < inputs.size(); ++i) cases.push_back({inputs[i].c_str(), input_cases[i][1].c_str()});
  ExpectOutputs(cases);
}

TEST(BatchCalculate, ValuesEmptyAndErrors) {
  const Case cases[] = {
      // Both operations by default, in this field order.
      {R"j({"formula":"=A1*2","cells":{"000!A1":21},"trace":true})j",
       R"j({"record": "06001f0000000000000000000000000000000000000000000900)j"
       R"j(44000000c01e020005", "xti_calls": [], "value": 42, "value_bits": "4045000000000000", "lookups": ["000!A1"]})j"},
      {R"j({"formula":"=0.1+0.2","do":["calculate"]})j", R"j({"value": 0.30000000000000004, "value_bits": "3fd3333333333334"})j"},
      {R"j({"formula":"=0*(0-1)","do":["calculate"]})j", R"j({"value": -0, "value_bits": "8000000000000000"})j"},
      {R"j({"formula":"=A1","cells":{"000!A1":1e300},"do":["calculate"]})j", R"j({"value": 1e+300, "value_bits": "7e37e43c8800759c"})j"},
      {R"j({"formula":"=A1","cells":{"000!A1":true},"do":["calculate"]})j", R"j({"value": -1, "value_bits": "bff0000000000000"})j"},
      {R"j({"formula":"=A1","cells":{"000!A1":"7"},"do":["calculate"]})j", R"j({"value": 7, "value_bits": "401c000000000000"})j"},
      // Empty: a cell without a value ends the evaluation; B1 is never looked up.
      {R"j({"formula":"=A1+B1","cells":{"000!A1":null,"000!B1":2},"trace":true,"do":["calculate"]})j",
       R"j({"value": null, "lookups": ["000!A1"]})j"},
      {R"j({"formula":"=1/0","do":["calculate"]})j", R"j({"calculate_error": {"number": 11, "description": "Division by zero"}})j"},
      {R"j({"formula":"=10^400","do":["calculate"]})j", R"j({"calculate_error": {"number": 6, "description": "Overflow"}})j"},
      {R"j({"formula":"=A1","cells":{"000!A1":"abc"},"trace":true})j",
       R"j({"record": "06001b000000000000000000000000000000000000000000050044000000c0", "xti_calls": [], )j"
       R"j("calculate_error": {"number": 13, "description": "Type mismatch"}, "lookups": ["000!A1"]})j"},
      {R"j({"formula":"=A1","cells":{"000!A1":"é"},"do":["calculate"]})j", R"j({"calculate_error": {"number": 13, "description": "Type mismatch"}})j"},
  };
  ExpectOutputs(cases);
}

TEST(BatchCalculate, CellsSheetTablesAndLookups) {
  const Case cases[] = {
      // Keys that fold alike: the first in the line wins, whichever it is.
      {R"j({"formula":"=A1","cells":{"000!a1":1,"000!A1":2},"do":["calculate"]})j", R"j({"value": 1, "value_bits": "3ff0000000000000"})j"},
      {R"j({"formula":"=A1","cells":{"000!A1":2,"000!a1":1},"do":["calculate"]})j", R"j({"value": 2, "value_bits": "4000000000000000"})j"},
      // An item that is not a cell object counts as no cell (0).
      {R"j({"formula":"=A1+1","cells":{"000!A1":{"item":5}},"trace":true,"do":["calculate"]})j",
       R"j({"value": 1, "value_bits": "3ff0000000000000", "lookups": ["000!A1"]})j"},
      {R"j({"formula":"=A1+1","cells":{"000!A1":{"item":5},"000!a1":7},"do":["calculate"]})j", R"j({"value": 1, "value_bits": "3ff0000000000000"})j"},
      // Lookups in the library's order, keys as it builds them.
      {R"j({"formula":"=SUM(A1:B2)","cells":{"000!b1":2,"000!A2":{"item":9},"000!a1":1},"trace":true,"do":["calculate"]})j",
       R"j({"value": 3, "value_bits": "4008000000000000", "lookups": ["000!A1", "000!B1", "000!A2", "000!B2"]})j"},
      {R"j({"formula":"=$B$2*b2","cells":{"000!B2":3},"trace":true,"do":["calculate"]})j",
       R"j({"value": 9, "value_bits": "4022000000000000", "lookups": ["000!B2", "000!b2"]})j"},
      {R"j({"formula":"=A1","this_sheet":40000,"trace":true,"do":["calculate"]})j",
       R"j({"value": 0, "value_bits": "0000000000000000", "lookups": ["-25536!A1"]})j"},
      // The line's sheet-name table, and an empty one when the field is absent.
      {R"j({"formula":"=Sheet2!C3","sheet_names":["Sheet1","Sheet2"],"cells":{"001!c3":4},"trace":true,"do":["calculate"]})j",
       R"j({"value": 4, "value_bits": "4010000000000000", "lookups": ["001!C3"]})j"},
      {R"j({"formula":"=Sheet2!C3","trace":true,"do":["calculate"]})j",
       R"j({"value": 0, "value_bits": "0000000000000000", "lookups": ["-001!C3"]})j"},
      {R"j({"formula":"=Sheet2!C3","sheet_names":{"lower_bound":0,"names":["Sheet2"]},"trace":true,"do":["calculate"]})j",
       R"j({"value": 0, "value_bits": "0000000000000000", "lookups": ["000!C3"]})j"},
      {R"j({"formula":"=Sheet2!C3","sheet_names":{"lower_bound":1,"names":["Sheet1","Sheet2"]},"trace":true,"do":["calculate"]})j",
       R"j({"value": 0, "value_bits": "0000000000000000", "lookups": ["-001!C3"]})j"},
      // Text cells arrive as UTF-16; keys match without regard to case beyond ASCII too.
      {R"j({"formula":"=Straße!A1","sheet_names":["STRASSE","straße"],"cells":{"001!A1":"2.5"},"trace":true,"do":["calculate"]})j",
       R"j({"value": 2.5, "value_bits": "4004000000000000", "lookups": ["001!A1"]})j"},
  };
  ExpectOutputs(cases);
}

// The sheet-name table is the thread's and outlives a line: each line in a
// stream must see its own names and bound, as when it runs alone, whatever
// the lines before it set or failed to set.
TEST(BatchCalculate, EachLineSeesItsOwnSheetNamesWhateverCameBefore) {
  const char* const kRest = R"j(,"cells":{"001!C3":4,"000!C3":2},"trace":true})j";
  const std::string names[] = {
      R"j("sheet_names":["Sheet1","Sheet2"])j",
      R"j("sheet_names":["Sheet1","Sheet2"])j",
      R"j("sheet_names":{"lower_bound":1,"names":["Sheet1","Sheet2"]})j",
      R"j("sheet_names":["Sheet1","Sheet2"])j",
      R"j("sheet_names":["Sheet2","\uDC00"])j",  // not valid text: an input error
      R"j("sheet_names":["Sheet2"])j",
      R"j("sheet_names":["Sheet1","Sheet2","Sheet3"])j",
      R"j("sheet_names":["Sheet1","Sheet2"])j",
      R"j("row":1)j",
      R"j("sheet_names":["Sheet1","Sheet2"])j",
      R"j("sheet_names":["Sheet2","Sheet1"])j",
  };
  std::string stream;
  std::vector<std::string> alone;
  for (const std::string& n : names) {
    const std::string line = R"j({"formula":"=Sheet2!C3+Sheet1:Sheet2!C3",)j" + n + kRest + "\n";
    stream += line;
    alone.push_back(RunBatch(line).output);
  }
  const std::vector<std::string> lines = SplitLines(RunBatch(stream).output);
  ASSERT_EQ(lines.size(), alone.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i] + "\n", alone[i]) << names[i];
  EXPECT_NE(alone[0], alone[2]);  // the bound shows in the keys looked up
  EXPECT_NE(alone[0], alone[5]);
  EXPECT_NE(alone[0], alone[10]);
}

TEST(BatchCalculate, DoAndTraceSelectTheFields) {
  const Case cases[] = {
      {R"j({"formula":"=A1","cells":{"000!A1":5},"do":["serialize"],"trace":true})j",
       R"j({"record": "06001b000000000000000000000000000000000000000000050044000000c0", "xti_calls": []})j"},
      {R"j({"formula":"=A1","cells":{"000!A1":5},"do":["calculate"],"trace":false})j", R"j({"value": 5, "value_bits": "4014000000000000"})j"},
      {R"j({"formula":"=A1","cells":{"000!A1":5},"do":["calculate","serialize","calculate"]})j",
       R"j({"record": "06001b000000000000000000000000000000000000000000050044000000c0", "xti_calls": [], "value": 5, "value_bits": "4014000000000000"})j"},
      // Calculating never asks the extern-sheet object.
      {R"j({"formula":"=Sheet2!A1","extern_sheet":[],"trace":true})j",
       R"j({"serialize_error": {"number": 5, "description": "Invalid procedure call or argument"}, "xti_calls": [["Sheet2", "Sheet2"]], )j"
       R"j("value": 0, "value_bits": "0000000000000000", "lookups": ["-001!A1"]})j"},
  };
  ExpectOutputs(cases);
}

TEST(BatchStream, AnswersEachLineBeforeTheNextIsSent) {
  ChildProcess child;
  const std::string lines[] = {
      R"j({"formula":"=1+2","do":["calculate"]})j",
      "{\"formula\":\"=2*3\",\"do\":[\"calculate\"]}\r",
      R"j(not json)j",
  };
  const std::string answers[] = {
      R"j({"value": 3, "value_bits": "4008000000000000"})j",
      R"j({"value": 6, "value_bits": "4018000000000000"})j",
      R"j({"input_error": "not valid JSON at byte 1: Invalid value."})j",
  };
  for (int round = 0; round < 50; ++round) {
    for (size_t i = 0; i < std::size(lines); ++i) {
      child.Write(lines[i] + "\n");
      const std::optional<std::string> answer = child.ReadLine(std::chrono::seconds(10));
      ASSERT_TRUE(answer.has_value()) << "no answer to line " << i << " of round " << round;
      EXPECT_EQ(*answer, answers[i]);
    }
  }
  child.CloseInput();
  EXPECT_EQ(child.ReadLine(std::chrono::seconds(10)), std::nullopt);
  EXPECT_EQ(child.Wait(), 0);
}

TEST(BatchStream, CrlfLongLinesAndALastLineWithoutLineBreak) {
  // A line longer than one read, then two more, the last without a line break.
  std::string big = R"j({"formula":"=A1","do":["calculate"],"cells":{"000!A1":")j";
  big.append(3 << 20, 'x');
  big += "\"}}";
  const std::string input = big + "\r\n" + R"j({"formula":"=1","do":["calculate"]})j" + "\r\n\r\n" +
                            R"j({"formula":"=2","do":["calculate"]})j";
  const BatchRun run = RunBatch(input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            "{\"calculate_error\": {\"number\": 13, \"description\": \"Type mismatch\"}}\n"
            "{\"value\": 1, \"value_bits\": \"3ff0000000000000\"}\n"
            "{\"value\": 2, \"value_bits\": \"4000000000000000\"}\n");
}

// Random bytes, broken JSON and deep nesting: exactly one output line per
// non-blank input line, each a JSON object, and exit status 0.
TEST(BatchStream, RandomBytesAndMalformedJson) {
  std::mt19937 random(20240501);
  const std::string valid = R"j({"formula":"=SUM(Sheet1:Sheet2!A1:B3)+A1","sheet_names":["Sheet1","Sheet2"],"extern_sheet":"auto","cells":{"000!A1":1},"trace":true})j";
  std::vector<std::string> lines;
  for (int i = 0; i < 400; ++i) {
    std::string line;
    switch (i % 4) {
      case 0: {  // random bytes other than the line break
        const size_t n = random() % 80;
        for (size_t k = 0; k < n; ++k) {
          char c = static_cast<char>(random() % 256);
          line += c == '\n' ? ' ' : c;
        }
        break;
      }
      case 1:  // a valid line cut short
        line = valid.substr(0, random() % valid.size());
        break;
      case 2:  // a valid line with one byte changed
        line = valid;
        line[random() % line.size()] = static_cast<char>(random() % 256);
        if (line.find('\n') != std::string::npos) line = "{";
        break;
      default:  // nesting far deeper than any stack
        line = i % 8 == 3 ? std::string(200000, '[') : "{\"formula\":\"=1\",\"cells\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
        break;
    }
    lines.push_back(line);
  }
  std::string input;
  size_t non_blank = 0;
  for (const std::string& line : lines) {
    input += line + "\n";
    if (line.find_first_not_of(" \t\r") != std::string::npos) ++non_blank;
  }
  const BatchRun run = RunBatch(input);
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> out = SplitLines(run.output);
  EXPECT_EQ(out.size(), non_blank);
  for (const std::string& line : out) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(line.c_str(), line.size());
    ASSERT_FALSE(doc.HasParseError()) << line;
    ASSERT_TRUE(doc.IsObject()) << line;
    const bool answered = doc.HasMember("input_error") || doc.HasMember("record") || doc.HasMember("serialize_error");
    EXPECT_TRUE(answered) << line;
  }
}

TEST(BatchStream, ExitStatusWhenReadingOrWritingFails) {
  // A directory as standard input: read fails.
  ChildProcess reading_fails("/");
  reading_fails.CloseOutput();
  EXPECT_EQ(reading_fails.Wait(), 1);

  // The reader of standard output has gone: write fails.
  ChildProcess writing_fails;
  writing_fails.CloseOutput();
  writing_fails.Write(R"j({"formula":"=1"})j"
                      "\n");
  writing_fails.CloseInput();
  EXPECT_EQ(writing_fails.Wait(), 1);
}

}  // namespace
}  // namespace brindle::test
