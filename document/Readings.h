#pragma once
// The conversion of the logger's readings (milli-g) to the stored samples (whole
// hundredths of a g), shared by the producers and by the document reader, which
// keeps a document's full-resolution readings only when they convert to its
// samples.
#include "document/MeasurementRecord.h"

#include <cmath>
#include <cstdint>

namespace quiver {

// mg to g cut toward zero to whole hundredths; never gives -0.0.
inline double MgToG(double mg) {
    // mg / 1000 * 100 in doubles lands just below the whole hundredth for some readings
    // (580 mg would give 57.99999... and so 0.57 g); dividing by 10 once is exact for
    // whole milli-g, so the truncation keeps every reading's true hundredths.
    const double tenths = mg / 10.0;
    // Whole numbers of hundredths are cut by a conversion to an integer, which
    // the compiler does in one instruction (std::trunc is a library call);
    // values beyond any reading take std::trunc.
    const double hundredths = std::fabs(tenths) < 0x1p52
                                  ? static_cast<double>(static_cast<std::int64_t>(tenths))
                                  : std::trunc(tenths);
    // A cut toward zero can give -0.0, which would print as "-0.00"; adding 0.0
    // makes it +0.0.
    return hundredths / 100.0 + 0.0;
}

// The stored vector sum of one reading: the root of the sum of the squares of
// the mg values, converted to g.
inline double VectorSumG(int xMg, int yMg, int zMg) {
    const double x = xMg;
    const double y = yMg;
    const double z = zMg;
    return MgToG(std::sqrt(x * x + y * y + z * z));
}

// The stored sample of one reading: each axis and the vector sum in g.
inline Sample SampleOfReading(int xMg, int yMg, int zMg) {
    return {MgToG(xMg), MgToG(yMg), MgToG(zMg), VectorSumG(xMg, yMg, zMg)};
}
inline Sample SampleOfReading(const Reading& r) {
    return SampleOfReading(r.x, r.y, r.z);
}

} // namespace quiver
