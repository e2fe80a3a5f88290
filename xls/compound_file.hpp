// The Compound File Binary container of a BIFF8 workbook: one stream named
// "Workbook".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brindle::xls {

// The container's bytes, built in memory.
std::vector<uint8_t> CompoundFile(std::span<const uint8_t> workbook_stream);

// Writes bytes to a temporary file beside `path` and renames it over `path`
// once complete; on any failure nothing is left behind and a Failure names
// the path.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace brindle::xls
