#include "document/Readings.h"

#include <cmath>

namespace quiver {

double MgToG(double mg) {
    // mg / 1000 * 100 in doubles lands just below the whole hundredth for some readings
    // (580 mg would give 57.99999... and so 0.57 g); dividing by 10 once is exact for
    // whole milli-g, so the truncation keeps every reading's true hundredths.
    const double hundredths = std::trunc(mg / 10.0);
    // trunc(-0.8) is -0.0, which would print as "-0.00"; adding 0.0 makes it +0.0.
    return hundredths / 100.0 + 0.0;
}

Sample SampleOfReading(int xMg, int yMg, int zMg) {
    const double x = xMg;
    const double y = yMg;
    const double z = zMg;
    const double sum = std::sqrt(x * x + y * y + z * z);
    return {MgToG(x), MgToG(y), MgToG(z), MgToG(sum)};
}

} // namespace quiver
