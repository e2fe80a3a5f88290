// Writing a workbook of 100,000 formula cells and 100,000 number cells:
// through the brindle::Workbook API, and by converting CSV files with the
// brindle xls reader. Each compiles and computes every formula, builds the
// records and writes the compound file; peak_MB is the process's peak
// resident memory during the run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <algorithm>

#include "brindle/workbook.hpp"
#include "xls/csv.hpp"
#include "xls/csv_import.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kSheets = 4;
constexpr int kRows = 25000;  // per sheet: a number in A and a formula in B

// A seeded mix: arithmetic with parentheses, single references, areas,
// SUM/AVERAGE/COUNT, 3-D references, and formula cells read by formulas.
void Append(std::string& out, std::initializer_list<std::string_view> parts) {
  for (std::string_view p : parts) out.append(p);
}

struct Row {
  double number;
  std::string formula;
};

std::vector<Row> SheetRows(int sheet, std::mt19937& rng) {
  std::uniform_int_distribution<int> value(1, 100000), kind(0, 7);
  std::string other = "S";
  other += std::to_string((sheet + 1) % kSheets + 1);
  std::vector<Row> rows;
  for (int r = 1; r <= kRows; ++r) {
    Row out{value(rng) / 100.0, {}};
    const std::string row = std::to_string(r), up = std::to_string(r > 5 ? r - 5 : 1);
    const std::string before = std::to_string(r > 1 ? r - 1 : 1);
    std::string& f = out.formula;
    switch (r == 1 ? 0 : kind(rng)) {
      case 0: Append(f, {"=A", row, "*2+1"}); break;
      case 1: Append(f, {"=(A", row, "+3)*(A", up, "-1)/7"}); break;
      case 2: Append(f, {"=SUM(A", up, ":A", row, ")"}); break;
      case 3: Append(f, {"=AVERAGE(A", up, ":A", row, ")^2"}); break;
      case 4: Append(f, {"=COUNT(A", up, ":A", row, ")+", other, "!A", row}); break;
      case 5: Append(f, {"=B", before, "+A", row}); break;
      case 6: Append(f, {"=SUM(S1:S4!A", up, ":A", row, ")/4"}); break;
      default: Append(f, {"=", other, "!B", before, "-A", row}); break;  // an earlier row: no cycle
    }
    rows.push_back(std::move(out));
  }
  return rows;
}

std::string SheetCsv(const std::vector<Row>& rows) {
  std::string csv;
  for (const Row& r : rows) Append(csv, {std::to_string(r.number), ",", r.formula, "\r\n"});
  return csv;
}

// The peak is reset before a run and read after it (Linux).
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMemoryMB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

fs::path BenchDir() {
  std::string name = "brindle-xls-bench-";
  name += std::to_string(getpid());
  const fs::path dir = fs::temp_directory_path() / name;
  fs::create_directories(dir);
  return dir;
}

void WriteThroughApi(benchmark::State& state) {
  const fs::path dir = BenchDir();
  std::mt19937 rng(20240611);
  std::vector<std::vector<Row>> sheets;
  for (int s = 0; s < kSheets; ++s) sheets.push_back(SheetRows(s, rng));
  const std::string output = (dir / "api.xls").string();
  double peak = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    brindle::Workbook book;
    for (size_t s = 0; s < sheets.size(); ++s) {
      std::string name = "S";
      name += std::to_string(s + 1);
      brindle::Worksheet& sheet = book.AddSheet(name);
      for (uint32_t r = 0; r < kRows; ++r) {
        sheet.WriteNumber(r, 0, sheets[s][r].number);
        sheet.WriteFormula(r, 1, sheets[s][r].formula);
      }
    }
    book.Save(output);
    peak = std::max(peak, PeakMemoryMB());
  }
  state.counters["peak_MB"] = peak;
  state.counters["cells_per_second"] =
      benchmark::Counter(2.0 * kSheets * kRows, benchmark::Counter::kIsIterationInvariantRate);
  fs::remove_all(dir);
}

void ConvertCsvWorkbook(benchmark::State& state) {
  const fs::path dir = BenchDir();
  std::mt19937 rng(20240611);
  std::vector<std::string> paths;
  for (int s = 0; s < kSheets; ++s) {
    std::string file = "S";
    Append(file, {std::to_string(s + 1), ".csv"});
    paths.push_back((dir / file).string());
    std::ofstream(paths.back(), std::ios::binary) << SheetCsv(SheetRows(s, rng));
  }
  const std::string output = (dir / "book.xls").string();
  size_t formulas = 0;
  double peak = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    brindle::Workbook book;
    book.FormulaLanguage(state.range(0) == 0 ? brindle::Language::Full : brindle::Language::Spec);
    for (const std::string& p : paths) {
      brindle::Worksheet& sheet = book.AddSheet(std::u16string_view(brindle::xls::SheetNameOfPath(p)));
      brindle::xls::ImportCsv(book, sheet, p, {});
    }
    book.Save(output);
    formulas = static_cast<size_t>(kSheets) * kRows;
    peak = std::max(peak, PeakMemoryMB());
  }
  state.counters["peak_MB"] = peak;
  state.counters["formulas"] = static_cast<double>(formulas);
  state.counters["cells_per_second"] =
      benchmark::Counter(2.0 * kSheets * kRows, benchmark::Counter::kIsIterationInvariantRate);
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(WriteThroughApi)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument 0: formulas in the full language (the default); 1: in the
// default language (brindle xls --language spec).
BENCHMARK(ConvertCsvWorkbook)->ArgName("default_language")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
