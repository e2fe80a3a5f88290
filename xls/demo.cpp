#include "xls/demo.hpp"

#include "brindle/text.hpp"
#include "xls/csv.hpp"

namespace brindle::xls {
namespace {

struct DemoSheet {
  const char16_t* name;
  const char* csv;
};

constexpr DemoSheet kSheets[] = {
    {u"Q1",
     "Region,Units,Price,Revenue\n"
     "North,120,2.5,=B2*C2\n"
     "South,80,3.25,=B3*C3\n"
     "East,95,2.75,=B4*C4\n"
     "West,60,4,=B5*C5\n"
     "Total,=SUM(B2:B5),=AVERAGE(C2:C5),=SUM(D2:D5)\n"},
    {u"Q2",
     "Region,Units,Price,Revenue\n"
     "North,130,2.5,=B2*C2\n"
     "South,85,3.5,=B3*C3\n"
     "East,90,2.75,=B4*C4\n"
     "West,75,4,=B5*C5\n"
     "Total,=SUM(B2:B5),=AVERAGE(C2:C5),=SUM(D2:D5)\n"},
    {u"Q3",
     "Region,Units,Price,Revenue\n"
     "North,140,2.6,=B2*C2\n"
     "South,90,3.5,=B3*C3\n"
     "East,100,2.9,=B4*C4\n"
     "West,70,4.25,=B5*C5\n"
     "Total,=SUM(B2:B5),=AVERAGE(C2:C5),=SUM(D2:D5)\n"},
    {u"Summary",
     "Measure,Value\n"
     "Units in Q1 to Q3,=SUM(Q1:Q3!B2:B5)\n"
     "Revenue in Q1 to Q3,=SUM(Q1:Q3!D2:D5)\n"
     "Average price,=AVERAGE(Q1:Q3!C2:C5)\n"
     "Regions reporting,=COUNT(Q1:Q3!B2:B5)\n"
     "Revenue per unit,=B3/B2\n"
     "Q3 growth over Q1 in %,=(Q3!D6-Q1!D6)/Q1!D6*100\n"
     "North share of Q2 units in %,=Q2!B2/Q2!B6*100\n"
     "Powers group from the right,=2^3^2\n"
     "Parentheses,=(1+2)*3-4/2\n"},
};

}  // namespace

std::vector<InputSheet> DemoSheets() {
  std::vector<InputSheet> sheets;
  for (const DemoSheet& s : kSheets) {
    const std::u16string name(s.name);
    sheets.push_back(ParseCsvSheet(s.csv, "demo " + ToUtf8(name), name));
  }
  return sheets;
}

}  // namespace brindle::xls
