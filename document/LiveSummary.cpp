#include "document/LiveSummary.h"

#include "base/NumberFormat.h"
#include "base/TimeFormat.h"
#include "document/Summary.h"

#include <algorithm>

namespace quiver {

namespace {

// Margins of the range over the extremes, in g.
constexpr double kStartMargin = 0.1;
constexpr double kTickMargin = 1.0;
// How far an extreme must leave the range before it widens (rounding noise).
constexpr double kWidenSlack = 0.0001;

std::string ExtremeText(double value, const std::string& timeText) {
    return FormatFixed2(value) + " @" + timeText;
}

} // namespace

bool CLiveSummary::UpdateRange(DisplayState& d, double margin, bool atStart) const {
    const double high = *std::max_element(stats_.max.begin(), stats_.max.end()) + margin;
    const double low = *std::min_element(stats_.min.begin(), stats_.min.end()) - margin;
    bool changed = false;
    if (atStart) {
        // At the start the range follows the first sample exactly.
        changed = d.autoHigh != high || d.autoLow != low;
    } else {
        // Afterwards it only widens, by at least the margin.
        changed = d.autoHigh - high < -kWidenSlack || d.autoLow - low > kWidenSlack;
    }
    if (!changed) {
        return false;
    }
    d.autoHigh = high;
    d.autoLow = low;
    if (atStart || d.autoRange) {
        d.yLow = d.autoLow;
        d.yHigh = d.autoHigh;
        return true;
    }
    return false;
}

bool CLiveSummary::Begin(const MeasurementRecord& record, DisplayState& d) {
    const Sample& first = record.samples.front();
    for (int c = 0; c < 4; ++c) {
        const double v = first.Channel(c);
        stats_.sum[c] = v;
        stats_.max[c] = v;
        stats_.min[c] = v;
    }
    d.autoRange = true;
    const bool rangeMoved = UpdateRange(d, kStartMargin, true);

    SummaryFields& s = d.summary;
    const std::string startText = FormatLocalTime(d.startTime, "%d/%m/%y %H:%M:%S");
    s.startTime = startText;
    s.unit = "g";
    s.samplingRate = FormatFixed2(d.sampleInterval);
    s.samples = FormatInt(1);
    s.mode = "Normal";
    for (int c = 0; c < 4; ++c) {
        s.max[c] = ExtremeText(stats_.max[c], startText);
        s.min[c] = ExtremeText(stats_.min[c], startText);
        s.avg[c] = FormatFixed2(stats_.sum[c]);
    }
    for (auto& threshold : s.threshold) {
        threshold = "NONE";
    }
    return rangeMoved;
}

bool CLiveSummary::Add(const MeasurementRecord& record, DisplayState& d) {
    const std::int64_t i = static_cast<std::int64_t>(record.samples.size()) - 1;
    const Sample& sample = record.samples.back();
    for (int c = 0; c < 4; ++c) {
        const double v = sample.Channel(c);
        if (v > stats_.max[c]) {
            stats_.max[c] = v;
            d.summary.max[c] = ExtremeText(v, SampleTimeLabel(record, d, i));
        }
        if (v < stats_.min[c]) {
            stats_.min[c] = v;
            d.summary.min[c] = ExtremeText(v, SampleTimeLabel(record, d, i));
        }
        stats_.sum[c] += v;
    }
    const bool rangeMoved = UpdateRange(d, kTickMargin, false);
    for (int c = 0; c < 4; ++c) {
        d.summary.avg[c] = FormatFixed2(stats_.sum[c] / d.shownCount);
    }
    d.summary.samples = FormatInt(d.shownCount);
    return rangeMoved;
}

} // namespace quiver
