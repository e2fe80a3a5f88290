#include "full/compile/compile.hpp"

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
  // The thread's memory, unless a host object called back into a compile on
  // this thread while it is in use.
  thread_local Scratch shared;
  thread_local bool in_use = false;
  Scratch local;
  Scratch& scratch = in_use ? local : shared;
  struct Release {
    bool& flag;
    bool was;
    ~Release() { flag = was; }
  } release{in_use, in_use};
  in_use = true;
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
