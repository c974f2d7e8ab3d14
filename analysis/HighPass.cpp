#include "analysis/HighPass.h"

#include <cmath>

namespace quiver {

double HighPassPowerGain(double hz, double cornerHz) {
    if (!(cornerHz > 0.0)) {
        return 1.0;
    }
    const double r = std::fabs(hz) / cornerHz;
    const double r4 = r * r * r * r;
    return r4 / (1.0 + r4);
}

} // namespace quiver
