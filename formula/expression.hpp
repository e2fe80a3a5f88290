// Constants of the parsed expression.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brindle {

// The working area holds cce and every token: at most 8,120 bytes.
inline constexpr size_t kExpressionLimit = 8120;
// A buffer for the expression: the limit and room to copy a whole token
// buffer at once.
inline constexpr size_t kExpressionBuffer = kExpressionLimit + 16;
// The record head before cce.
inline constexpr size_t kRecordHead = 24;

inline constexpr uint8_t kPtgInt = 0x1E;
inline constexpr uint8_t kPtgNum = 0x1F;
inline constexpr uint8_t kPtgParen = 0x15;
inline constexpr uint8_t kPtgAdd = 0x03;  // then Sub 04, Mul 05, Div 06, Power 07

}  // namespace brindle
