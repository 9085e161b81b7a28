#include "app/flow/LoadingText.h"

#include <cfenv>
#include <cmath>

namespace ct {

int RoundedPercentage(float progress) {
    // nearbyint follows the rounding mode; the default one takes halves to even. Say so rather
    // than rely on whoever set it last.
    int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    int r = static_cast<int>(std::nearbyint(static_cast<double>(progress) * 100.0));
    std::fesetround(mode);
    return r;
}

std::string PercentageText(float progress) { return std::to_string(RoundedPercentage(progress)) + "%"; }

}  // namespace ct
