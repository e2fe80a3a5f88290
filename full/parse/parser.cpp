#include "full/parse/parser.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "biff/ptg.hpp"
#include "brindle/error.hpp"
#include "full/functions/registry.hpp"
#include "full/parse/lexer.hpp"
#include "full/parse/syntax.hpp"

namespace brindle::full {
namespace {

// The formula is read as a tree of nodes (operands, operators, calls and
// groups), each of which stands for at least one byte of tokens, so a tree
// of more nodes than the expression limit cannot be written; the bound also
// bounds the depth of the parser's recursion.
constexpr size_t kMaxNodes = biff::kMaxExpressionSize;

constexpr Place Value(Place p) noexcept { return {ArgClass::Value, p.forced}; }

// Four UTF-16 code units as one number, as memcpy reads them.
constexpr uint64_t Pack4(const char16_t* c) noexcept {
  uint64_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const int k = std::endian::native == std::endian::little ? 3 - i : i;
    v = v << 16 | c[k];
  }
  return v;
}

// 1 for TRUE, 0 for FALSE in any case, -1 for any other word. The letters
// are compared in lower case (the 0x20 bit set, as a letter's case is),
// four at a time, without a branch on each.
int BooleanWord(std::u16string_view w) noexcept {
  if (w.size() - 4 > 1) return -1;
  uint64_t four;
  std::memcpy(&four, w.data(), sizeof four);
  constexpr uint64_t kLower = 0x0020'0020'0020'0020;
  four |= kLower;
  const bool is_true = w.size() == 4 && four == Pack4(u"true");
  const bool is_false = w.size() == 5 && four == Pack4(u"fals") && (w.data()[4] | 0x20) == u'e';
  return is_true ? 1 : is_false ? 0 : -1;
}

class Parser {
 public:
  Parser(std::u16string_view text, Builder& builder, Program& program, ParseScratch& scratch)
      : lexer_(text, program),
        b_(builder),
        program_(program),
        prefixes_(scratch.prefixes),
        operators_(scratch.operators),
        operands_(scratch.operands) {}

  void Run() {
    Expression(false, {});
    const OperatorToken& t = lexer_.Operator();
    if (!t.end_of_formula) {
      if (t.punct == Punct::RParen) Fail(t.start, "unexpected \")\", no \"(\" before it");
      if (t.punct == Punct::Comma) Fail(t.start, "unexpected \",\": a union needs parentheses");
      FailFound(t.start, t.end, "an operator or the end of the formula expected");
    }
  }

 private:
  // The faults are kept out of line: the functions that recurse keep small
  // frames, so that the deepest nesting the expression limit allows fits
  // the stack in a sanitizer's build too.
  [[noreturn, gnu::cold, gnu::noinline]] void Fail(size_t at, std::string_view message) {
    SyntaxError(lexer_.text(), at, message);
  }
  // The token from `start` to `end` is shown after the message (none at the
  // end of the text, where they are the same).
  [[noreturn, gnu::cold, gnu::noinline]] void FailFound(uint32_t start, uint32_t end, std::string_view message) {
    std::string s(message);
    if (start != end) {
      s += ", found \"";
      for (size_t i = start; i < end && i < start + 20; ++i) {
        const char16_t c = lexer_.text()[i];
        s += c < 0x80 ? static_cast<char>(c) : '?';
      }
      s += "\"";
    }
    Fail(start, s);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void NotAnOperand(const Token& t) {
    if (t.kind == TokenKind::End) Fail(t.start, "an operand expected at the end of the formula");
    FailFound(t.start, t.end, "an operand expected");
  }

  [[noreturn, gnu::cold, gnu::noinline]] void TooLong(size_t at) {
    PositionedError(static_cast<int32_t>(ErrorNumber::SubscriptOutOfRange), lexer_.text(), at,
                    "the formula is longer than BIFF8's limit of 1,800 bytes of tokens");
  }

  // One more node of the tree, at `at`.
  void Count(uint32_t at) {
    if (nodes_ >= kMaxNodes) TooLong(at);
    ++nodes_;
  }
  // The same for a node whose count waits for the token after it: that
  // token's own faults are found first.
  void CountBeforeNext(uint32_t at) {
    if (nodes_ >= kMaxNodes) [[unlikely]] lexer_.CheckNextToken();
    Count(at);
  }

  // Binary operators, by precedence climbing; `in_group`: inside
  // parentheses that are not an argument list, where "," is the union. The
  // loosest level and the tighter ones test what follows an operand in
  // places of their own, as they see different operators. Expression and
  // Operand are inlined and CallByName kept apart whatever the sizes around
  // them, which otherwise tip the compiler's choices (and cost).
  [[gnu::always_inline]] uint32_t Expression(bool in_group, Place place) {
    uint32_t left = Operand(in_group, place);
    while (lexer_.Operator().level >= 0) left = Binary(in_group, place, left);
    return left;
  }
  // The operands of the operators from `min_level` on, read for a value
  // (an array when `forced`).
  [[gnu::noinline]] uint32_t Tighter(bool in_group, bool forced, int min_level) {
    const Place place{ArgClass::Value, forced};
    uint32_t left = Operand(in_group, place);
    while (lexer_.Operator().level >= min_level) left = Binary(in_group, place, left);
    return left;
  }
  // The binary operator after `left`, and its right operand.
  uint32_t Binary(bool in_group, Place place, uint32_t left) {
    const OperatorToken& t = lexer_.Operator();
    const uint32_t at = t.start;
    const int level = t.level;
    const uint8_t code = t.code;
    lexer_.SkipOperator();
    TakeAsValue(left, place);
    Tighter(in_group, place.forced, level + 1);
    Count(at);
    return b_.Operator(OpKind::Binary, code, at);
  }
  // The operand whose operations end at `operand`, read for `place`, is
  // taken by an operator, for a value. Read for a value already, it has the
  // class that gives it (and Tighter's operands always are).
  void TakeAsValue(uint32_t operand, Place place) noexcept {
    if (place.expected != ArgClass::Value) b_.Reclassify(operand, Value(place));
  }

  // One operand of the binary operators: prefix signs, then the reference
  // operators over primaries (":" tighter than the intersection, which is
  // tighter than ","), then "%". Loops and explicit stacks, no recursion.
  [[gnu::always_inline]] uint32_t Operand(bool in_group, Place place) {
    uint32_t operand = References(in_group, place, true);
    while (lexer_.Operator().punct == Punct::Percent) {
      const uint32_t at = lexer_.Operator().start;
      lexer_.SkipOperator();
      TakeAsValue(operand, place);
      Count(at);
      operand = b_.Operator(OpKind::Unary, biff::kPtgPercent, at);
      lexer_.ReadOperator(false);
    }
    return operand;
  }

  // An operand after prefix signs, the first `sign` at `at` read: the signs
  // apply after the reference operators.
  uint32_t Signed(bool in_group, Place place, uint32_t at, char16_t sign) {
    const size_t prefix_base = prefixes_.size();
    for (;;) {
      if (prefixes_.size() - prefix_base >= kMaxNodes) Count(at);
      prefixes_.push_back({at, sign == u'-' ? biff::kPtgUminus : biff::kPtgUplus, 0});
      sign = lexer_.SkipSpaces();
      if (sign != u'-' && sign != u'+') break;
      at = lexer_.position();
      lexer_.SkipCharacter();
    }
    uint32_t operand = References(in_group, Value(place), false);
    while (prefixes_.size() > prefix_base) {
      const ParseScratch::Pending p = prefixes_.back();
      prefixes_.pop_back();
      Count(p.at);
      operand = b_.Operator(OpKind::Unary, p.code, p.at);
    }
    return operand;
  }

  // The reference operator after an operand: level 3 (":"), 2 (a space
  // before an operand: the intersection) or 1 ("," in a group); 0: none.
  static int ReferenceLevel(const OperatorToken& t, bool in_group) noexcept {
    return t.reference[in_group];
  }

  // Primaries joined by ":", intersections and (in a group) ","; the first
  // may be prefix signs and the operand after them when `signs`.
  uint32_t References(bool in_group, Place place, bool signs) {
    const uint32_t checks = static_cast<uint32_t>(b_.checks());
    const uint32_t first = Primary(place, in_group, signs);
    if (ReferenceLevel(lexer_.Operator(), in_group) == 0) return first;
    return ReferenceChain(in_group, place, first, checks);
  }

  // The operators after the first primary `first`, whose checks begin at
  // `checks`.
  [[gnu::noinline]] uint32_t ReferenceChain(bool in_group, Place place, uint32_t first, uint32_t checks) {
    const size_t operand_base = operands_.size(), op_base = operators_.size();
    const Place reference{ArgClass::Reference, place.forced};
    b_.Reclassify(first, reference);
    operands_.push_back({first, checks});
    const auto reduce = [&] {
      const ParseScratch::Pending op = operators_.back();
      operators_.pop_back();
      const ParseScratch::Operand right = operands_.back();
      operands_.pop_back();
      ParseScratch::Operand& left = operands_.back();
      Count(op.at);
      left.root = b_.ReferenceOperator(op.code, op.at, left.root, right.root, left.checks);
    };
    for (;;) {
      const OperatorToken& t = lexer_.Operator();
      const int level = ReferenceLevel(t, in_group);
      if (level == 0) break;
      static constexpr uint8_t kCodes[] = {0, biff::kPtgUnion, biff::kPtgIsect, biff::kPtgRange};
      const ParseScratch::Pending op{t.start, kCodes[level], static_cast<uint8_t>(level)};
      if (level != 2) {
        lexer_.SkipOperator();
      } else if (nodes_ + (operators_.size() - op_base) >= kMaxNodes) [[unlikely]] {
        // The operand after the intersection is read before the operators
        // before it are counted: its faults come first.
        lexer_.CheckNextToken();
      }
      while (operators_.size() > op_base && operators_.back().level >= op.level) reduce();
      operators_.push_back(op);
      const auto at = static_cast<uint32_t>(b_.checks());
      operands_.push_back({Primary(reference, in_group, false), at});
    }
    while (operators_.size() > op_base) reduce();
    const uint32_t result = operands_.back().root;
    operands_.resize(operand_base);
    return result;
  }

  // Where each operand the lexer reads for a primary goes.
  struct PrimarySink {
    Parser& p;
    Place place;
    bool in_group;
    bool signs;
    uint32_t Number(double value, uint32_t at) {
      p.Count(at);
      return p.b_.Number(value, at);
    }
    uint32_t String(TextSpan text, uint32_t at) {
      p.Count(at);
      return p.b_.String(text, at);
    }
    uint32_t Error(uint8_t code, uint32_t at) {
      p.Count(at);
      return p.b_.Constant(OpKind::Error, code, at);
    }
    uint32_t Reference(uint32_t index, uint32_t at) {
      p.Count(at);
      return p.b_.Reference(index, at, place);
    }
    uint32_t Word(uint32_t at, uint32_t end) { return p.Word(at, end, place); }
    uint32_t Call(uint32_t at, uint32_t end) { return p.CallByName(at, end, place); }
    uint32_t Sign(uint32_t at, char16_t sign) {
      if (!signs) p.FailFound(at, at + 1, "an operand expected");
      return p.Signed(in_group, place, at, sign);
    }
    uint32_t Group(uint32_t at) { return p.Group(at, place); }
    uint32_t Array(uint32_t at) { return p.ArrayConstant(at, place); }
    [[noreturn]] uint32_t NotOperand(const Token& t) { p.NotAnOperand(t); }
  };

  // An operand, then what stands after it (after signs, read again: the
  // same again).
  uint32_t Primary(Place place, bool in_group, bool signs) {
    PrimarySink sink{*this, place, in_group, signs};
    const uint32_t root = lexer_.ReadOperand(sink);
    lexer_.ReadOperator(true);
    return root;
  }

  uint32_t Group(uint32_t at, Place place) {
    Enter(at);
    Expression(true, place);
    const OperatorToken& close = lexer_.Operator();
    if (close.punct != Punct::RParen) FailFound(close.start, close.end, "\")\" expected");
    lexer_.SkipOperator();
    --depth_;
    Count(at);
    return b_.Paren(at);
  }

  // A name, TRUE or FALSE.
  uint32_t Word(uint32_t start, uint32_t end, Place place) {
    const std::u16string_view word(lexer_.text().data() + start, end - start);
    size_t paren;
    if (lexer_.ParenAfterSpaces(paren) && FindFunction(word) != nullptr)
      Fail(paren, "no space may come between a function's name and \"(\"");
    if (const int boolean = BooleanWord(word); boolean >= 0) {
      CountBeforeNext(start);
      return b_.Constant(OpKind::Boolean, static_cast<uint8_t>(boolean), start);
    }
    const TextSpan name = program_.AddText(word);
    CountBeforeNext(start);
    return b_.Name(name, start, place);
  }

  // A call of the name from `start` to `end`, its "(" read. A built-in
  // function needs no copy of its name; a call through a name keeps the
  // name, as a name does.
  [[gnu::noinline]] uint32_t CallByName(uint32_t start, uint32_t end, Place place) {
    const std::u16string_view word(lexer_.text().data() + start, end - start);
    Builder::Call call;
    if (const FunctionInfo* f = FindFunction(word); f != nullptr) [[likely]]
      b_.BeginCall(call, f, start);
    else
      CallThroughName(call, word, start);
    return Call(call, place);
  }
  [[gnu::noinline]] void CallThroughName(Builder::Call& call, std::u16string_view word, uint32_t at) {
    b_.BeginUserCall(call, program_.AddText(word), word, at);
  }

  // The arguments up to ")": each an expression, or nothing (a missing
  // argument) before "," or ")".
  uint32_t Call(Builder::Call& call, Place place) {
    Enter(call.at);
    if (lexer_.SkipSpaces() == u')') {
      lexer_.SkipCharacter();
    } else {
      for (;;) {
        const Place argument = b_.ArgumentPlace(call, place);
        const char16_t c = lexer_.SkipSpaces();
        if (c == u',' || c == u')') {
          Count(lexer_.position());
          b_.Constant(OpKind::Missing, 0, lexer_.position());
          lexer_.ReadOperator(false);
        } else {
          Expression(false, argument);
        }
        b_.AfterArgument(call);
        const OperatorToken& next = lexer_.Operator();
        if (next.punct != Punct::Comma && next.punct != Punct::RParen)
          FailFound(next.start, next.end, "\",\" or \")\" expected");
        const bool last = next.punct == Punct::RParen;
        lexer_.SkipOperator();
        if (last) break;
      }
    }
    --depth_;
    Count(call.at);
    return b_.EndCall(call, place);
  }

  // Each group and each call makes a node, so more of them open at once
  // than there is room for nodes is the expression's limit passed; failing
  // when it is seen bounds the depth of the parser's recursion.
  void Enter(size_t at) {
    if (++depth_ > kMaxNodes) TooLong(at);
  }

  // Where each operand the lexer reads for an array value goes: a number
  // (with the sign before it), a string, TRUE, FALSE or an error value.
  struct ArraySink {
    Parser& p;
    bool sign = false;  // a sign was read, which only a number may follow
    double factor = 1;
    uint32_t at = 0;
    ArrayItem Number(double value, uint32_t start) {
      at = start;
      ArrayItem item;
      item.number = factor * value;
      return item;
    }
    ArrayItem String(TextSpan text, uint32_t start) {
      ArrayItem item = Unsigned(start);
      item.kind = ArrayItem::Kind::String;
      item.text = text;
      return item;
    }
    ArrayItem Error(uint8_t code, uint32_t start) {
      ArrayItem item = Unsigned(start);
      item.kind = ArrayItem::Kind::Error;
      item.code = code;
      return item;
    }
    ArrayItem Word(uint32_t start, uint32_t end) {
      ArrayItem item = Unsigned(start, end);
      const int boolean = BooleanWord(p.lexer_.text().substr(start, end - start));
      if (boolean < 0) Wrong(start, end);
      item.kind = ArrayItem::Kind::Boolean;
      item.code = static_cast<uint8_t>(boolean);
      return item;
    }
    // A word before "(" is a word here, the "(" left for what follows.
    ArrayItem Call(uint32_t start, uint32_t end) {
      p.lexer_.ReturnTo(end);
      return Word(start, end);
    }
    [[noreturn]] ArrayItem Reference(uint32_t, uint32_t start) { Wrong(start, p.lexer_.position()); }
    [[noreturn]] ArrayItem Group(uint32_t start) { Wrong(start, start + 1); }
    [[noreturn]] ArrayItem Array(uint32_t start) { Wrong(start, start + 1); }
    [[noreturn]] ArrayItem Sign(uint32_t start, char16_t) { Wrong(start, start + 1); }
    [[noreturn]] ArrayItem NotOperand(const Token& t) { Wrong(t.start, t.end); }

    ArrayItem Unsigned(uint32_t start) { return Unsigned(start, p.lexer_.position()); }
    ArrayItem Unsigned(uint32_t start, uint32_t end) {
      if (sign) Wrong(start, end);
      at = start;
      return {};
    }
    [[noreturn]] void Wrong(uint32_t start, uint32_t end) {
      p.FailFound(start, end, sign ? "a number expected after the sign"
                                   : "a number, string, TRUE, FALSE or error value expected in an array");
    }
  };

  // One value of the array whose items begin at `first`.
  void ArrayValue(uint32_t first) {
    ArraySink sink{*this};
    const char16_t c = lexer_.SkipSpaces();
    if (c == u'-' || c == u'+') {
      sink.sign = true;
      sink.factor = c == u'-' ? -1 : 1;
      lexer_.SkipCharacter();
    }
    const ArrayItem item = lexer_.ReadOperand(sink);
    if (program_.array_items.size() - first >= size_t{biff::kMaxColumns} * 4096) [[unlikely]]
      Fail(sink.at, "the array is too large");
    program_.array_items.push_back(item);
  }

  // {1,2;"a",TRUE}: numbers (with a sign), strings, Booleans and errors;
  // "," between columns, ";" between rows, every row as long.
  [[gnu::noinline]] uint32_t ArrayConstant(uint32_t open, Place place) {
    const auto first = static_cast<uint32_t>(program_.array_items.size());
    uint32_t columns = 0, in_row = 0, rows = 1;
    for (;;) {
      ArrayValue(first);
      ++in_row;
      lexer_.ReadOperator(false);
      const OperatorToken& sep = lexer_.Operator();
      if (sep.punct == Punct::Comma) {
        lexer_.SkipOperator();
        continue;
      }
      if (rows == 1) columns = in_row;
      if (in_row != columns) Fail(sep.start, "every row of an array needs as many values as the first");
      if (columns > biff::kMaxColumns) Fail(open, "an array has at most 256 columns");
      const bool last = sep.punct == Punct::RBrace;
      if (!last && sep.punct != Punct::Semicolon) FailFound(sep.start, sep.end, "\",\", \";\" or \"}\" expected");
      lexer_.SkipOperator();
      if (last) break;
      ++rows;
      in_row = 0;
    }
    const auto index = static_cast<uint32_t>(program_.arrays.size());
    program_.arrays.push_back({static_cast<uint16_t>(rows), static_cast<uint16_t>(columns), first});
    Count(open);
    return b_.Array(index, open, place);
  }

  Lexer lexer_;
  Builder& b_;
  Program& program_;
  std::vector<ParseScratch::Pending>& prefixes_;
  std::vector<ParseScratch::Pending>& operators_;
  std::vector<ParseScratch::Operand>& operands_;
  size_t nodes_ = 0;
  size_t depth_ = 0;  // groups and calls open
};

}  // namespace

void Parse(std::u16string_view text, Builder& builder, Program& program, ParseScratch& scratch) {
  scratch.prefixes.clear();
  scratch.operators.clear();
  scratch.operands.clear();
  Parser(text, builder, program, scratch).Run();
}

}  // namespace brindle::full
