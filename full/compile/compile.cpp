#include "full/compile/compile.hpp"

#include "core/thread_scratch.hpp"
#include "full/compile/compile_scratch.hpp"

namespace brindle::full {
namespace {

ExpressionSize Run(std::u16string_view text, const std::u16string* terminated, const CompileContext& context,
                   Program& program, CompileScratch& scratch) {
  program.clear();
  if (terminated == nullptr) {
    scratch.text.assign(text);
    text = scratch.text;
  }
  Builder builder(program, scratch.build, context, text.size());
  Parse(text, builder, program, scratch.parse);
  return builder.Finish(text);
}

}  // namespace

ExpressionSize Compile(std::u16string_view text, const CompileContext& context, Program& program) {
  ThreadScratch<CompileScratch> use;
  return Run(text, nullptr, context, program, *use);
}

ExpressionSize Compile(const std::u16string& text, const CompileContext& context, Program& program) {
  ThreadScratch<CompileScratch> use;
  return Run(text, &text, context, program, *use);
}

ExpressionSize Compile(const std::u16string& text, const CompileContext& context, Program& program,
                       CompileScratch& scratch) {
  return Run(text, &text, context, program, scratch);
}

}  // namespace brindle::full
