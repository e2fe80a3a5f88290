// Full-language formulas compiled for the interpreter, and the definitions
// of defined names compiled on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "brindle/host.hpp"
#include "full/eval/expr.hpp"
#include "full/eval/interpreter.hpp"

namespace brindle::full {

// The tree of a formula text; the compiler's errors pass (error 5 with the
// position, error 9 past BIFF8's size limit, the names object's own).
Expr CompileTree(std::u16string_view text, NamesObject* names, int16_t sheet);
std::shared_ptr<const Expr> CompileExpr(std::u16string_view text, NamesObject* names, int16_t sheet);

// Each name's RefersTo compiled the first time a formula uses it, in the
// context of the formula's sheet; a name without a definition, or whose
// definition does not compile, has none (#NAME?).
class CompiledNames : public NameDefinitions {
 public:
  CompiledNames(NamesObject* names, int16_t sheet) noexcept : names_(names), sheet_(sheet) {}
  const Expr* Definition(uint16_t index) override;

 private:
  NamesObject* names_;
  int16_t sheet_;
  std::unordered_map<uint16_t, std::shared_ptr<const Expr>> compiled_;
};

}  // namespace brindle::full
