#include "full/eval/build.hpp"

#include <optional>

#include "biff/ptg.hpp"
#include "core/raise.hpp"

namespace brindle::full {
namespace {

ArgClass ClassOf(biff::PtgClass c) noexcept {
  switch (c) {
    case biff::PtgClass::Reference: return ArgClass::Reference;
    case biff::PtgClass::Array: return ArgClass::Array;
    default: return ArgClass::Value;
  }
}

std::optional<char> BinaryOp(uint8_t code) noexcept {
  switch (code) {
    case biff::kPtgAdd: return '+';
    case biff::kPtgSub: return '-';
    case biff::kPtgMul: return '*';
    case biff::kPtgDiv: return '/';
    case biff::kPtgPower: return '^';
    case biff::kPtgConcat: return '&';
    case biff::kPtgLt: return '<';
    case biff::kPtgLe: return 'l';
    case biff::kPtgEq: return '=';
    case biff::kPtgGe: return 'g';
    case biff::kPtgGt: return '>';
    case biff::kPtgNe: return '#';
    case biff::kPtgIsect: return ' ';
    case biff::kPtgUnion: return ',';
    case biff::kPtgRange: return ':';
    default: return std::nullopt;
  }
}

class Builder {
 public:
  // The scratch vectors are the thread's, kept from formula to formula.
  Builder(const Program& p, std::vector<ExprNode>& nodes, std::vector<uint32_t>& children,
          std::vector<uint32_t>& stack)
      : p_(p), nodes_(nodes), children_(children), stack_(stack) {}

  Expr Build() {
    // Each operation makes at most one node, and each node is at most one
    // node's child.
    nodes_.clear();
    children_.clear();
    stack_.clear();
    nodes_.reserve(p_.ops.size());
    children_.reserve(p_.ops.size());
    stack_.reserve(p_.ops.size());
    for (const Op& op : p_.ops) Add(op);
    if (stack_.size() != 1) Raise(ErrorNumber::InvalidArgument);
    Layout(stack_.back());
    e_.is_volatile = p_.is_volatile;
    // The last operation, parentheses included: only a final "+" or "-"
    // takes the rounding to zero.
    for (auto it = p_.ops.rbegin(); it != p_.ops.rend(); ++it) {
      if (it->kind == OpKind::If || it->kind == OpKind::Choose || it->kind == OpKind::Skip) continue;
      e_.ends_with_add_or_sub =
          it->kind == OpKind::Binary && (it->code == biff::kPtgAdd || it->code == biff::kPtgSub);
      break;
    }
    return std::move(e_);
  }

 private:
  // The nodes in the tree's order, root first and each node's children
  // side by side (breadth first), so that a node's children are found from
  // its own fields.
  void Layout(uint32_t root) {
    std::vector<uint32_t>& from = stack_;  // the built node of each laid-out one
    from.assign(1, root);
    e_.nodes.reserve(nodes_.size());
    for (size_t i = 0; i < from.size(); ++i) {
      ExprNode n = nodes_[from[i]];
      const uint32_t first = n.first_child;
      n.first_child = static_cast<uint32_t>(from.size());
      for (uint32_t k = 0; k < n.child_count; ++k) from.push_back(children_[first + k]);
      e_.nodes.push_back(n);
    }
    e_.root = 0;
  }

  uint32_t Push(ExprNode n, size_t children) {
    if (stack_.size() < children) Raise(ErrorNumber::InvalidArgument);
    n.child_count = static_cast<uint16_t>(children);
    n.first_child = static_cast<uint32_t>(children_.size());
    children_.insert(children_.end(), stack_.end() - static_cast<std::ptrdiff_t>(children), stack_.end());
    stack_.resize(stack_.size() - children);
    const auto index = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(n);
    stack_.push_back(index);
    return index;
  }

  Value Text(TextSpan span) {
    return Value::Text(*e_.texts.emplace_back(std::make_unique<std::u16string>(p_.Text(span))));
  }

  int32_t SheetName(TextSpan span) {
    e_.sheet_names.emplace_back(p_.Text(span));
    return static_cast<int32_t>(e_.sheet_names.size() - 1);
  }

  void Add(const Op& op) {
    ExprNode n;
    // The compiler gives a class to operands and calls; an operator's value
    // is taken as it is (an array stays one inside an array argument).
    const bool classed = op.kind == OpKind::Reference || op.kind == OpKind::Name || op.kind == OpKind::Call ||
                         op.kind == OpKind::Array;
    n.cls = classed ? ClassOf(op.cls) : ArgClass::Reference;
    switch (op.kind) {
      case OpKind::Number: n.constant = Value::Number(op.number); Push(n, 0); return;
      case OpKind::String: n.constant = Text(op.text); Push(n, 0); return;
      case OpKind::Boolean: n.constant = Value::Boolean(op.code != 0); Push(n, 0); return;
      case OpKind::Error: n.constant = Value::Error(static_cast<ErrorCode>(op.code)); Push(n, 0); return;
      case OpKind::Missing: n.constant = Value::Missing(); Push(n, 0); return;
      case OpKind::Array: {
        const ArrayConstant& a = p_.arrays.at(op.target);
        ArrayData& data = *e_.arrays.emplace_back(std::make_unique<ArrayData>());
        data.rows = a.rows;
        data.columns = a.columns;
        data.cells.resize(size_t{a.rows} * a.columns);
        for (size_t i = 0; i < data.cells.size(); ++i) {
          const ArrayItem& item = p_.array_items.at(a.first + i);
          switch (item.kind) {
            case ArrayItem::Kind::Number: data.cells[i] = Value::Number(item.number); break;
            case ArrayItem::Kind::String: data.cells[i] = Text(item.text); break;
            case ArrayItem::Kind::Boolean: data.cells[i] = Value::Boolean(item.code != 0); break;
            case ArrayItem::Kind::Error: data.cells[i] = Value::Error(static_cast<ErrorCode>(item.code)); break;
          }
        }
        n.constant = Value::Array(&data);
        Push(n, 0);
        return;
      }
      case OpKind::Reference: {
        const Reference& r = p_.references.at(op.target);
        n.kind = ExprKind::Reference;
        n.first_row = std::min(r.first.row, r.last.row);
        n.last_row = std::max(r.first.row, r.last.row);
        n.first_column = std::min(r.first.column, r.last.column);
        n.last_column = std::max(r.first.column, r.last.column);
        if (r.has_sheets) {
          n.sheets.first = SheetName(r.first_sheet);
          n.sheets.last = SheetName(r.last_sheet);
        }
        Push(n, 0);
        return;
      }
      case OpKind::Name:
        n.kind = ExprKind::Name;
        n.name_index = static_cast<uint16_t>(op.target);
        Push(n, 0);
        return;
      case OpKind::Unary:
        n.kind = ExprKind::Unary;
        n.op = op.code == biff::kPtgUminus ? '-' : (op.code == biff::kPtgPercent ? '%' : '+');
        Push(n, 1);
        return;
      case OpKind::Binary: {
        const auto c = BinaryOp(op.code);
        if (!c) Raise(ErrorNumber::InvalidArgument);
        n.kind = ExprKind::Binary;
        n.op = *c;
        // The operands of ":", " " and "," are references whatever they are.
        Push(n, 2);
        return;
      }
      case OpKind::Call:
        n.kind = ExprKind::Call;
        n.function = op.function;
        Push(n, op.count);
        return;
      case OpKind::UserCall:
        // A macro or user-defined function: no value of its own here.
        n.constant = Value::Error(ErrorCode::Name);
        Push(n, size_t{op.count} + 1);
        nodes_.back().kind = ExprKind::Constant;
        return;
      case OpKind::Paren:
      case OpKind::If:
      case OpKind::Choose:
      case OpKind::Skip: return;
    }
  }

  const Program& p_;
  Expr e_;
  std::vector<ExprNode>& nodes_;      // as built, in the program's order
  std::vector<uint32_t>& children_;   // of each built node, a run each
  std::vector<uint32_t>& stack_;
};

}  // namespace

Expr BuildExpr(const Program& program) {
  // Nothing in a build calls out, so the thread's scratch is never in use
  // twice.
  thread_local std::vector<ExprNode> nodes;
  thread_local std::vector<uint32_t> children, stack;
  return Builder(program, nodes, children, stack).Build();
}

}  // namespace brindle::full
