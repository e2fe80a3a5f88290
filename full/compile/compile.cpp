#include "full/compile/compile.hpp"

#include "core/thread_scratch.hpp"
#include "full/compile/builder.hpp"
#include "full/parse/parser.hpp"

namespace brindle::full {
namespace {

struct Scratch {
  BuildScratch build;
  ParseScratch parse;
  std::u16string text;  // a copy of a text not known to end in a NUL
};

ExpressionSize Run(std::u16string_view text, const std::u16string* terminated, const CompileContext& context,
                   Program& program) {
  ThreadScratch<Scratch> use;
  Scratch& scratch = *use;
  program.clear();
  if (terminated == nullptr) {
    scratch.text.assign(text);
    text = scratch.text;
  }
  Builder builder(program, scratch.build, context);
  Parse(text, builder, program, scratch.parse);
  return builder.Finish(text);
}

}  // namespace

ExpressionSize Compile(std::u16string_view text, const CompileContext& context, Program& program) {
  return Run(text, nullptr, context, program);
}

ExpressionSize Compile(const std::u16string& text, const CompileContext& context, Program& program) {
  return Run(text, &text, context, program);
}

}  // namespace brindle::full
