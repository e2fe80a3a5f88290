#include "xls/full_book.hpp"

#include "brindle/text.hpp"
#include "xls/misuse.hpp"

namespace brindle::xls {

std::unique_ptr<FullBook> PrepareFullBook(const Book& book, NamesObject* names, const CompiledBook* compiled,
                                          FullTrees* trees) {
  auto out = std::make_unique<FullBook>();
  out->calculation = std::make_unique<full::WorkbookCalculation>(out->cells, names);
  out->formula_numbers.assign(book.formulas().size(), SIZE_MAX);
  const auto& sheets = book.sheets();
  for (size_t s = 0; s < sheets.size(); ++s) {
    const auto sheet = static_cast<int16_t>(s);
    for (uint32_t r = 0; r < sheets[s].rows().size(); ++r) {
      const auto row = static_cast<uint16_t>(r);
      for (const StoredCell& cell : sheets[s].rows()[r]) {
        switch (cell.type) {
          case CellType::Number: out->cells.Set(sheet, row, cell.column, cell.number()); break;
          case CellType::Text: out->cells.Set(sheet, row, cell.column, std::u16string(book.strings()[cell.index()])); break;
          case CellType::Boolean: out->cells.Set(sheet, row, cell.column, cell.payload != 0); break;
          case CellType::Error:
            out->cells.Set(sheet, row, cell.column, ErrorValue{static_cast<ErrorCode>(cell.payload)});
            break;
          case CellType::Formula:
            if (compiled != nullptr && compiled->formulas[cell.index()].as_text) {
              out->cells.Set(sheet, row, cell.column, book.formulas()[cell.index()].text);
              break;
            }
            if (compiled != nullptr && book.formulas()[cell.index()].language != Language::Full) break;
            try {
              const uint32_t tree = trees != nullptr && cell.index() < trees->of_formula.size()
                                        ? trees->of_formula[cell.index()]
                                        : FullTrees::kNoTree;
              out->formula_numbers[cell.index()] =
                  tree != FullTrees::kNoTree
                      ? out->calculation->AddFormula(sheet, row, cell.column, std::move(trees->trees[tree]))
                      : out->calculation->AddFormula(sheet, row, cell.column, book.formulas()[cell.index()].text);
            } catch (const Error& e) {
              Misuse(book.Place(sheets[s], r, cell.column) + ": " + e.what());
            }
            break;
          case CellType::Blank: break;
        }
      }
    }
  }
  return out;
}

}  // namespace brindle::xls
