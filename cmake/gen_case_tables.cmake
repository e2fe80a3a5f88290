# Generates per-code-unit case mapping tables for the Basic Multilingual Plane
# from the Unicode Character Database:
#   simple case folding (CaseFolding.txt, statuses C and S)
#   simple upper-case mapping (UnicodeData.txt, field 12)
# Usage: cmake -DUCD_DIR=... -DOUT=... -P gen_case_tables.cmake
if(NOT EXISTS "${UCD_DIR}/CaseFolding.txt" OR NOT EXISTS "${UCD_DIR}/UnicodeData.txt")
  message(FATAL_ERROR "Unicode Character Database not found in ${UCD_DIR} (install Debian's unicode-data)")
endif()

file(STRINGS "${UCD_DIR}/CaseFolding.txt" fold_lines REGEX "^[0-9A-F][0-9A-F][0-9A-F][0-9A-F]; [CS]; [0-9A-F][0-9A-F][0-9A-F][0-9A-F];")
set(fold_entries "")
set(fold_count 0)
foreach(line IN LISTS fold_lines)
  string(SUBSTRING "${line}" 0 4 from)
  string(SUBSTRING "${line}" 9 4 to)
  string(APPEND fold_entries "    {0x${from}, 0x${to}},\n")
  math(EXPR fold_count "${fold_count} + 1")
endforeach()

# Field 12 (simple upper-case mapping) must be a BMP code point.
set(f "[^;]*;")
file(STRINGS "${UCD_DIR}/UnicodeData.txt" upper_lines
     REGEX "^[0-9A-F][0-9A-F][0-9A-F][0-9A-F];${f}${f}${f}${f}${f}${f}${f}${f}${f}${f}${f}[0-9A-F][0-9A-F][0-9A-F][0-9A-F];")
set(upper_entries "")
set(upper_count 0)
foreach(line IN LISTS upper_lines)
  string(SUBSTRING "${line}" 0 4 from)
  string(REGEX REPLACE "^${f}${f}${f}${f}${f}${f}${f}${f}${f}${f}${f}${f}([0-9A-F]+);.*$" "\\1" to "${line}")
  string(APPEND upper_entries "    {0x${from}, 0x${to}},\n")
  math(EXPR upper_count "${upper_count} + 1")
endforeach()

if(fold_count LESS 1000 OR upper_count LESS 1000)
  message(FATAL_ERROR "unexpectedly few case mappings (${fold_count} folds, ${upper_count} upper)")
endif()

set(content "// Generated from the Unicode Character Database by gen_case_tables.cmake. Do not edit.
#include \"core/case_tables.hpp\"

namespace brindle::detail {

const CaseMapping kSimpleFolding[] = {
${fold_entries}};
const unsigned kSimpleFoldingCount = ${fold_count};

const CaseMapping kSimpleUpper[] = {
${upper_entries}};
const unsigned kSimpleUpperCount = ${upper_count};

}  // namespace brindle::detail
")
file(WRITE "${OUT}.tmp" "${content}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
