#pragma once
// The conversion of the logger's readings (milli-g) to the stored samples (whole
// hundredths of a g), shared by the producers and by the document reader, which
// keeps a document's full-resolution readings only when they convert to its
// samples.
#include "document/MeasurementRecord.h"

namespace quiver {

// mg to g cut toward zero to whole hundredths; never gives -0.0.
double MgToG(double mg);

// The stored sample of one reading: each axis and the vector sum (from the mg
// values) in g.
Sample SampleOfReading(int xMg, int yMg, int zMg);
inline Sample SampleOfReading(const Reading& r) {
    return SampleOfReading(r.x, r.y, r.z);
}

} // namespace quiver
