// Case mapping tables generated from the Unicode Character Database.
#pragma once

namespace brindle::detail {

struct CaseMapping {
  char16_t from;
  char16_t to;
};

// Sorted by `from`.
extern const CaseMapping kSimpleFolding[];
extern const unsigned kSimpleFoldingCount;
extern const CaseMapping kSimpleUpper[];
extern const unsigned kSimpleUpperCount;

}  // namespace brindle::detail
