// Serialize throughput of the full language: formulas of about 100
// characters drawn from the whole grammar, compiled to their FORMULA records.
// FullSerialize sets the text as a copy and takes the record as a vector;
// FullSerializeInto, as a host that keeps its own text and buffer calls it,
// sets the text as a view and has the record written into its buffer.
#include <benchmark/benchmark.h>

#include <array>

#include "brindle/formula.hpp"
#include "brindle/host_objects.hpp"
#include "full_formula_generator.hpp"

namespace brindle::bench {
namespace {

// `same`: one formula in every cell, as a formula with absolute references
// filled down a column.
template <bool kInto>
void Run(benchmark::State& state, size_t length, FullGeneratorOptions options, bool same) {
  FullFormulaGenerator generator(42, options);
  std::vector<std::u16string> formulas;
  size_t chars = 0;
  for (int i = 0; i < 1000; ++i) {
    formulas.push_back(same && i > 0 ? formulas[0] : generator.Make(length));
    chars += formulas.back().size();
  }
  Formula formula;
  formula.Language(Language::Full);
  formula.ExternSheet(std::make_shared<ExternSheetTable>(kFullSheetNames));
  formula.Names(std::make_shared<NameTable>(
      std::vector<DefinedName>{{u"Total", {}, false, {}}, {u"Tax", {}, false, {}}, {u"F", {}, true, {}}},
      kFullSheetNames));
  std::array<uint8_t, kMaxRecordSize> buffer;
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    if constexpr (kInto) {
      formula.formulaStringView(formulas[i]);
      formula.row(static_cast<int16_t>(i));
      benchmark::DoNotOptimize(formula.Serialize(buffer));
      benchmark::ClobberMemory();
    } else {
      formula.formulaString(formulas[i]);
      formula.row(static_cast<int16_t>(i));
      const std::vector<uint8_t> record = formula.Serialize();
      benchmark::DoNotOptimize(record.data());
    }
    bytes += formulas[i].size();
    if (++i == formulas.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["avg_chars"] = static_cast<double>(chars) / static_cast<double>(formulas.size());
}

void FullSerialize(benchmark::State& state, size_t length, FullGeneratorOptions options, bool same = false) {
  Run<false>(state, length, options, same);
}
void FullSerializeInto(benchmark::State& state, size_t length, FullGeneratorOptions options, bool same = false) {
  Run<true>(state, length, options, same);
}

// The generator stops after the operand that passes the length it is given,
// so 85 gives formulas of about 100 characters (avg_chars says how many).
BENCHMARK_CAPTURE(FullSerialize, grammar_100, 85, FullGeneratorOptions{});
BENCHMARK_CAPTURE(FullSerialize, grammar_30, 25, FullGeneratorOptions{});
BENCHMARK_CAPTURE(FullSerialize, grammar_1000, 1000, FullGeneratorOptions{});
BENCHMARK_CAPTURE(FullSerialize, filled_down_100, 85, FullGeneratorOptions{}, true);
BENCHMARK_CAPTURE(FullSerializeInto, grammar_100, 85, FullGeneratorOptions{});
BENCHMARK_CAPTURE(FullSerializeInto, grammar_30, 25, FullGeneratorOptions{});
BENCHMARK_CAPTURE(FullSerializeInto, grammar_1000, 1000, FullGeneratorOptions{});
BENCHMARK_CAPTURE(FullSerializeInto, filled_down_100, 85, FullGeneratorOptions{}, true);

}  // namespace
}  // namespace brindle::bench
