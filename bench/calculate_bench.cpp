// CalculateCell throughput against the ready cells collection: evaluations
// per second, and the cost per looked-up cell.
#include <benchmark/benchmark.h>

#include "brindle/formula.hpp"
#include "brindle/host_objects.hpp"
#include "eval/calculator.hpp"
#include "formula_generator.hpp"
#include "reference/cell_name.hpp"

namespace brindle::bench {
namespace {

// Three sheets of 1,000 rows by 10 columns of numbers.
CellTable& Workbook() {
  static CellTable* cells = [] {
    auto* t = new CellTable;
    char16_t key[32];
    char16_t name[kMaxCellName];
    for (int16_t sheet = 0; sheet < 3; ++sheet)
      for (int16_t row = 0; row < 1000; ++row)
        for (int16_t col = 0; col < 10; ++col) {
          const size_t n = CellName(row, col, name);
          t->Add(std::u16string_view(key, CellKey(sheet, std::u16string_view(name, n), key)),
                 static_cast<double>(row * 10 + col));
        }
    return t;
  }();
  return *cells;
}

void Calculate(benchmark::State& state, const char16_t* text, int lookups) {
  CellTable& cells = Workbook();
  Formula f;
  f.SheetNames(kSheetNames);
  f.formulaString(text);
  for (auto _ : state) benchmark::DoNotOptimize(f.CalculateCell(cells));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["ns_per_lookup"] = benchmark::Counter(static_cast<double>(state.iterations()) * lookups,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(Calculate, sum10_plus_ref, u"=SUM(A1:A10)+B3*2", 11);
BENCHMARK_CAPTURE(Calculate, average_3d_38, u"=AVERAGE(Sheet2!B2:C20)", 38);
BENCHMARK_CAPTURE(Calculate, arithmetic_refs, u"=A1*B2+C3/D4-E5^2+F6", 6);
BENCHMARK_CAPTURE(Calculate, sum_100, u"=SUM(A1:J10)", 100);
BENCHMARK_CAPTURE(Calculate, sum_1000, u"=SUM(A1:J100)", 1000);
BENCHMARK_CAPTURE(Calculate, count_span_3x100, u"=COUNT(Sheet1:Sheet3!A1:J10)", 300);

}  // namespace
}  // namespace brindle::bench
