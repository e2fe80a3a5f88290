#include "full/eval/compiled.hpp"

#include "brindle/error.hpp"
#include "core/thread_scratch.hpp"
#include "full/compile/compile.hpp"
#include "full/eval/build.hpp"

namespace brindle::full {
namespace {
struct TreeTag;  // keeps the trees' program apart from the one Serialize keeps
}  // namespace

Expr CompileTree(std::u16string_view text, NamesObject* names, int16_t sheet) {
  ThreadScratch<Program, TreeTag> use;
  Program& program = *use;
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
