// The built-in example workbook of `brindle demo`.
#pragma once

#include <vector>

#include "xls/sheet.hpp"

namespace brindle::xls {

// Three quarters of sales and a summary over them: arithmetic, references,
// areas, SUM, AVERAGE and COUNT, and 3-D spans across the quarters.
std::vector<InputSheet> DemoSheets();

}  // namespace brindle::xls
