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

struct BinaryOperator {
  int8_t level;  // 0 loosest; -1: not a binary operator
  uint8_t code;
};

// The binary operators of the precedence levels, by Punct.
constexpr auto kBinary = [] {
  std::array<BinaryOperator, static_cast<size_t>(Punct::None) + 1> t{};
  for (BinaryOperator& b : t) b = {-1, 0};
  const std::pair<Punct, BinaryOperator> ops[] = {
      {Punct::Eq, {0, biff::kPtgEq}},    {Punct::Ne, {0, biff::kPtgNe}},         {Punct::Lt, {0, biff::kPtgLt}},
      {Punct::Le, {0, biff::kPtgLe}},    {Punct::Gt, {0, biff::kPtgGt}},         {Punct::Ge, {0, biff::kPtgGe}},
      {Punct::Amp, {1, biff::kPtgConcat}}, {Punct::Plus, {2, biff::kPtgAdd}},    {Punct::Minus, {2, biff::kPtgSub}},
      {Punct::Star, {3, biff::kPtgMul}}, {Punct::Slash, {3, biff::kPtgDiv}},     {Punct::Caret, {4, biff::kPtgPower}}};
  for (const auto& [p, op] : ops) t[static_cast<size_t>(p)] = op;
  return t;
}();

BinaryOperator BinaryOf(const Token& t) noexcept { return kBinary[static_cast<size_t>(t.punct)]; }

bool Is(const Token& t, Punct p) { return t.punct == p; }

// "+" or "-": one comparison, as they come first among the operators.
static_assert(Punct::Plus < Punct::Minus && Punct::Minus < Punct::Star);
constexpr bool IsSign(Punct p) noexcept { return p <= Punct::Minus; }

// Whether a token can begin an operand (after a space: an intersection).
bool StartsOperand(const Token& t) {
  switch (t.kind) {
    case TokenKind::Number: case TokenKind::String: case TokenKind::ErrorLiteral: case TokenKind::Reference:
    case TokenKind::Word:
      return true;
    case TokenKind::Operator: return t.punct == Punct::LParen || t.punct == Punct::LBrace;
    case TokenKind::End: return false;
  }
  return false;
}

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
    const Token& t = lexer_.Peek();
    if (t.kind != TokenKind::End) {
      if (Is(t, Punct::RParen)) Fail(t.start, "unexpected \")\", no \"(\" before it");
      if (Is(t, Punct::Comma)) Fail(t.start, "unexpected \",\": a union needs parentheses");
      FailFound(t, "an operator or the end of the formula expected");
    }
  }

 private:
  // The faults are kept out of line: the functions that recurse keep small
  // frames, so that the deepest nesting the expression limit allows fits
  // the stack in a sanitizer's build too.
  [[noreturn, gnu::cold, gnu::noinline]] void Fail(size_t at, std::string_view message) {
    SyntaxError(lexer_.text(), at, message);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void FailFound(const Token& t, std::string_view message) {
    Fail(t.start, std::string(message) + Found(t));
  }

  std::string Found(const Token& t) {
    if (t.kind == TokenKind::End) return "";
    std::string s = ", found \"";
    for (size_t i = t.start; i < t.end && i < t.start + 20; ++i) {
      const char16_t c = lexer_.text()[i];
      s += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return s + "\"";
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

  // Binary operators, by precedence climbing; `in_group`: inside
  // parentheses that are not an argument list, where "," is the union.
  uint32_t Expression(bool in_group, Place place, int min_level = 0) {
    uint32_t left = Operand(in_group, place);
    for (;;) {
      const Token& t = lexer_.Peek();
      const BinaryOperator op = BinaryOf(t);
      if (op.level < min_level) return left;
      const uint32_t at = t.start;
      lexer_.Skip();
      b_.Reclassify(left, Value(place));
      Expression(in_group, Value(place), op.level + 1);
      Count(at);
      left = b_.Operator(OpKind::Binary, op.code, at);
    }
  }

  // One operand of the binary operators: prefix signs, then the reference
  // operators over primaries (":" tighter than the intersection, which is
  // tighter than ","), then "%". Loops and explicit stacks, no recursion.
  uint32_t Operand(bool in_group, Place place) {
    const Punct first = lexer_.Peek().punct;
    uint32_t operand = first != Punct::Minus && first != Punct::Plus ? References(in_group, place)
                                                                     : Signed(in_group, place);
    while (Is(lexer_.Peek(), Punct::Percent)) {
      const uint32_t at = lexer_.Peek().start;
      lexer_.Skip();
      b_.Reclassify(operand, Value(place));
      Count(at);
      operand = b_.Operator(OpKind::Unary, biff::kPtgPercent, at);
    }
    return operand;
  }

  // An operand after prefix signs: the signs apply after the reference
  // operators.
  uint32_t Signed(bool in_group, Place place) {
    const size_t prefix_base = prefixes_.size();
    for (;;) {
      const Token& t = lexer_.Peek();
      if (!Is(t, Punct::Minus) && !Is(t, Punct::Plus)) break;
      const uint32_t at = t.start;
      const uint8_t code = Is(t, Punct::Minus) ? biff::kPtgUminus : biff::kPtgUplus;
      lexer_.Skip();
      if (prefixes_.size() - prefix_base >= kMaxNodes) Count(at);
      prefixes_.push_back({at, code, 0});
    }
    uint32_t operand = References(in_group, Value(place));
    while (prefixes_.size() > prefix_base) {
      const ParseScratch::Pending p = prefixes_.back();
      prefixes_.pop_back();
      Count(p.at);
      operand = b_.Operator(OpKind::Unary, p.code, p.at);
    }
    return operand;
  }

  // The reference operator the token is, level 3 (":"), 2 (a space before
  // an operand: the intersection) or 1 ("," in a group); 0: none.
  static int ReferenceLevel(const Token& t, bool in_group) noexcept {
    if (t.punct == Punct::Colon) return 3;
    if (t.space_before && StartsOperand(t)) return 2;
    return in_group && t.punct == Punct::Comma ? 1 : 0;
  }

  // Primaries joined by ":", intersections and (in a group) ",".
  uint32_t References(bool in_group, Place place) {
    const uint32_t checks = static_cast<uint32_t>(b_.checks());
    const uint32_t first = Primary(place);
    if (ReferenceLevel(lexer_.Peek(), in_group) == 0) return first;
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
      const Token& t = lexer_.Peek();
      const int level = ReferenceLevel(t, in_group);
      if (level == 0) break;
      static constexpr uint8_t kCodes[] = {0, biff::kPtgUnion, biff::kPtgIsect, biff::kPtgRange};
      const ParseScratch::Pending op{t.start, kCodes[level], static_cast<uint8_t>(level)};
      if (level != 2) lexer_.Skip();
      while (operators_.size() > op_base && operators_.back().level >= op.level) reduce();
      operators_.push_back(op);
      const auto at = static_cast<uint32_t>(b_.checks());
      operands_.push_back({Primary(reference), at});
    }
    while (operators_.size() > op_base) reduce();
    const uint32_t result = operands_.back().root;
    operands_.resize(operand_base);
    return result;
  }

  // The token Peek gives stays until the next Peek: its fields are read
  // before anything after it is.
  uint32_t Primary(Place place) {
    const Token& t = lexer_.Peek();
    const uint32_t at = t.start;
    switch (t.kind) {
      case TokenKind::Number: {
        const double value = t.number;
        lexer_.Skip();
        Count(at);
        return b_.Number(value, at);
      }
      case TokenKind::String: {
        const TextSpan text = lexer_.StringText(t);
        lexer_.Skip();
        Count(at);
        return b_.String(text, at);
      }
      case TokenKind::ErrorLiteral: {
        const uint8_t code = t.code;
        lexer_.Skip();
        Count(at);
        return b_.Constant(OpKind::Error, code, at);
      }
      case TokenKind::Reference: {
        const uint32_t reference = t.reference;
        lexer_.Skip();
        Count(at);
        return b_.Reference(reference, at, place);
      }
      case TokenKind::Word: {
        const uint32_t end = t.end;
        lexer_.Skip();
        return Word(at, end, place);
      }
      case TokenKind::Operator:
        if (t.punct == Punct::LParen) {
          lexer_.Skip();
          Enter(at);
          Expression(true, place);
          Expect(Punct::RParen, "\")\" expected");
          --depth_;
          Count(at);
          return b_.Paren(at);
        }
        if (t.punct == Punct::LBrace) {
          lexer_.Skip();
          return ArrayConstant(at, place);
        }
        break;
      case TokenKind::End: Fail(at, "an operand expected at the end of the formula");
    }
    FailFound(t, "an operand expected");
  }

  void Expect(Punct p, std::string_view message) {
    const Token& t = lexer_.Peek();
    if (!Is(t, p)) FailFound(t, message);
    lexer_.Skip();
  }

  uint32_t Word(uint32_t start, uint32_t end, Place place) {
    const std::u16string_view word(lexer_.text().data() + start, end - start);
    const Token& next = lexer_.Peek();
    if (Is(next, Punct::LParen)) {
      if (!next.space_before) {
        lexer_.Skip();
        // A built-in function needs no copy of its name; a call through a
        // name keeps the name, as a name does.
        const FunctionInfo* f = FindFunction(word);
        return Call(f, f == nullptr ? program_.AddText(word) : TextSpan{}, word, start, place);
      }
      if (FindFunction(word) != nullptr) Fail(next.start, "no space may come between a function's name and \"(\"");
    }
    if (const int boolean = BooleanWord(word); boolean >= 0) {
      Count(start);
      return b_.Constant(OpKind::Boolean, static_cast<uint8_t>(boolean), start);
    }
    const TextSpan name = program_.AddText(word);
    Count(start);
    return b_.Name(name, start, place);
  }

  // The arguments up to ")": each an expression, or nothing (a missing
  // argument) before "," or ")".
  uint32_t Call(const FunctionInfo* f, TextSpan name, std::u16string_view word, uint32_t at, Place place) {
    Enter(at);
    Builder::Call call = b_.BeginCall(f, name, word, at);
    if (Is(lexer_.Peek(), Punct::RParen)) {
      lexer_.Skip();
    } else {
      for (;;) {
        const Place argument = b_.ArgumentPlace(call, place);
        b_.BeforeArgument(call);
        const Token& t = lexer_.Peek();
        if (Is(t, Punct::Comma) || Is(t, Punct::RParen)) {
          Count(t.start);
          b_.Constant(OpKind::Missing, 0, t.start);
        } else {
          Expression(false, argument);
        }
        b_.AfterArgument(call);
        const Token& next = lexer_.Peek();
        if (!Is(next, Punct::Comma) && !Is(next, Punct::RParen)) FailFound(next, "\",\" or \")\" expected");
        const bool last = Is(next, Punct::RParen);
        lexer_.Skip();
        if (last) break;
      }
    }
    --depth_;
    Count(at);
    return b_.EndCall(call, place);
  }

  // Each group and each call makes a node, so more of them open at once
  // than there is room for nodes is the expression's limit passed; failing
  // when it is seen bounds the depth of the parser's recursion.
  void Enter(size_t at) {
    if (++depth_ > kMaxNodes) TooLong(at);
  }

  // One value of the array whose items begin at `first`, read from the
  // tokens Peek gives; the fields are read before the token is dropped.
  void ArrayValue(uint32_t first) {
    const Token* t = &lexer_.Peek();
    ArrayItem item;
    double sign = 1;
    if (IsSign(t->punct)) {
      sign = Is(*t, Punct::Minus) ? -1 : 1;
      lexer_.Skip();
      t = &lexer_.Peek();
      if (t->kind != TokenKind::Number) FailFound(*t, "a number expected after the sign");
    }
    switch (t->kind) {
      case TokenKind::Number: item.number = sign * t->number; break;
      case TokenKind::String:
        item.kind = ArrayItem::Kind::String;
        item.text = lexer_.StringText(*t);
        break;
      case TokenKind::ErrorLiteral:
        item.kind = ArrayItem::Kind::Error;
        item.code = t->code;
        break;
      default: {
        const int boolean =
            t->kind == TokenKind::Word ? BooleanWord(lexer_.text().substr(t->start, t->end - t->start)) : -1;
        if (boolean < 0) FailFound(*t, "a number, string, TRUE, FALSE or error value expected in an array");
        item.kind = ArrayItem::Kind::Boolean;
        item.code = static_cast<uint8_t>(boolean);
      }
    }
    if (program_.array_items.size() - first >= size_t{biff::kMaxColumns} * 4096) [[unlikely]]
      Fail(t->start, "the array is too large");
    lexer_.Skip();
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
      const Token& sep = lexer_.Peek();
      if (Is(sep, Punct::Comma)) {
        lexer_.Skip();
        continue;
      }
      if (rows == 1) columns = in_row;
      if (in_row != columns) Fail(sep.start, "every row of an array needs as many values as the first");
      if (columns > biff::kMaxColumns) Fail(open, "an array has at most 256 columns");
      const bool last = Is(sep, Punct::RBrace);
      if (!last && !Is(sep, Punct::Semicolon)) FailFound(sep, "\",\", \";\" or \"}\" expected");
      lexer_.Skip();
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
