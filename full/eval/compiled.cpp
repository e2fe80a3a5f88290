#include "full/eval/compiled.hpp"

#include "brindle/error.hpp"
#include "full/compile/compile.hpp"
#include "full/eval/build.hpp"

namespace brindle::full {

Expr CompileTree(std::u16string_view text, NamesObject* names, int16_t sheet) {
  // The thread's program, unless a names object called back into a compile
  // on this thread while it is in use.
  thread_local Program shared;
  thread_local bool in_use = false;
  Program local;
  Program& program = in_use ? local : shared;
  struct Release {
    bool& flag;
    bool was;
    ~Release() { flag = was; }
  } release{in_use, in_use};
  in_use = true;
  Compile(text, CompileContext{names, sheet, {}}, program);
  return BuildExpr(program);
}

std::shared_ptr<const Expr> CompileExpr(std::u16string_view text, NamesObject* names, int16_t sheet) {
  return std::make_shared<const Expr>(CompileTree(text, names, sheet));
}

const Expr* CompiledNames::Definition(uint16_t index) {
  if (names_ == nullptr) return nullptr;
  const auto found = compiled_.find(index);
  if (found != compiled_.end()) return found->second.get();
  std::shared_ptr<const Expr>& slot = compiled_[index];
  const std::optional<std::u16string> text = names_->RefersTo(index);
  if (!text) return nullptr;
  try {
    slot = CompileExpr(*text, names_, sheet_);
  } catch (const Error&) {
    slot = nullptr;  // a definition that does not compile names no value
  }
  return slot.get();
}

}  // namespace brindle::full
