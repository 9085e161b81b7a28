// The percentage the loading screens print: progress × 100 rounded to the nearest whole number,
// halves to the even neighbour (12.5 → "12", 13.5 → "14"), followed by "%".
#pragma once

#include <string>

namespace ct {

int RoundedPercentage(float progress);
std::string PercentageText(float progress);

}  // namespace ct
