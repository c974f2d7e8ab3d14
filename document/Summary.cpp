#include "document/Summary.h"

#include "base/Fft.h"
#include "base/NumberFormat.h"
#include "base/TimeFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace quiver {

namespace {

constexpr int kFftPoints = 256;
constexpr int kFftOrder = 8;
constexpr double kSpectralInterval = 0.00390625; // 1/256 s
// The running extremes start here; every stored value lies well inside.
constexpr double kExtremeStart = 20000.0;
// Seconds past which a sample time cannot be a calendar time (about 31 million
// years); beyond it the addition to time_t could overflow.
constexpr double kMaxOffsetSeconds = 1e15;

std::string TimeText(std::time_t t, const char* pattern) {
    return FormatLocalTime(t, pattern);
}

// startTime + offset, or nothing when the sum leaves the range of time_t.
bool OffsetTime(std::time_t start, double offset, std::time_t& out) {
    if (!std::isfinite(offset) || std::fabs(offset) > kMaxOffsetSeconds) {
        return false;
    }
    out = start + static_cast<std::time_t>(offset);
    return true;
}

std::string ThresholdText(std::uint8_t value) {
    return value >= 1 && value <= 18 ? FormatInt(value) : std::string("NONE");
}

} // namespace

namespace summary_steps {

std::optional<std::time_t> StartTimeOf(const MeasurementHeader& h) {
    return MakeLocalTime(h.startYear, h.startMonth, h.startDay, h.startHour, h.startMinute,
                         h.startSecond);
}

Interval IntervalOf(const MeasurementHeader& h, bool realTime) {
    const std::uint16_t rate = h.rateCode;
    if (h.IsSpectralCapture()) {
        return {kSpectralInterval, "1/" + FormatInt(kFftPoints) + " "};
    }
    if (realTime) {
        const double seconds = rate / 1000.0;
        return {seconds, FormatFixed(seconds, 2)};
    }
    const unsigned count = static_cast<unsigned>(rate) >> 2;
    double seconds = 0.0;
    switch (rate & 0x03) {
    case 0:
        seconds = count / 1000.0;
        return {seconds, FormatFixed(seconds, 3)};
    case 1:
        seconds = count;
        break;
    case 2:
        seconds = count * 60.0;
        break;
    default:
        seconds = count * 3600.0;
        break;
    }
    return {seconds, FormatInt(static_cast<std::int64_t>(seconds))};
}

std::int32_t ShownCountOf(const MeasurementRecord& record, const DisplayState& state,
                          bool frequency) {
    const MeasurementHeader& h = state.header;
    std::int64_t n = h.sampleCount;
    if (h.IsSpectralCapture() && !frequency) {
        n = h.sampleCount / 2;
    }
    const std::size_t available = frequency ? state.spectrum.size() : record.samples.size();
    n = std::min<std::int64_t>(n, static_cast<std::int64_t>(available));
    return static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX));
}

ModeFields ModeOf(const MeasurementHeader& h, bool realTime) {
    if (!realTime && !h.IsSpectralCapture() && h.IsMotionDetection()) {
        return {"Motion Detection",
                {ThresholdText(h.thresholdX), ThresholdText(h.thresholdY),
                 ThresholdText(h.thresholdZ)}};
    }
    return {"Normal", {"NONE", "NONE", "NONE"}};
}

std::array<ChannelStats, 4> SpectrumStatistics(const std::vector<SpectrumRow>& spectrum,
                                               std::int64_t n) {
    std::array<ChannelStats, 4> stats{};
    const std::int64_t half = n / 2;
    for (std::int64_t i = 0; i < n; ++i) {
        const SpectrumRow& row = spectrum[static_cast<std::size_t>(i)];
        for (int ch = 0; ch < 3; ++ch) {
            ChannelStats& s = stats[ch];
            const double v = row[ch];
            if (v >= s.max) {
                s.max = v;
                s.maxIndex = i;
                if (i <= half) {
                    s.peakIndex = static_cast<std::int32_t>(i);
                }
            }
            if (v <= s.min) {
                s.min = v;
                s.minIndex = i;
            }
            s.sum += v;
        }
    }
    return stats;
}

Overall OverallOf(const std::array<ChannelStats, 4>& stats, int channels, std::int64_t n) {
    Overall o;
    o.max = -kExtremeStart;
    o.min = kExtremeStart;
    for (int ch = 0; ch < channels; ++ch) {
        if (stats[ch].max >= o.max) {
            o.max = stats[ch].max;
            o.maxChannel = ch;
        }
        if (stats[ch].min <= o.min) {
            o.min = stats[ch].min;
        }
    }
    // Without points the extremes never moved from their start values; the
    // range is then centred on zero instead of inverted.
    if (n == 0) {
        o.max = 0.0;
        o.min = 0.0;
    }
    return o;
}

Peak PeakOf(const std::array<ChannelStats, 4>& stats, bool frequency, int maxChannel) {
    Peak peak;
    if (frequency) {
        peak.channel = maxChannel;
        peak.index = stats[maxChannel].peakIndex;
    }
    if (peak.index != 0) {
        return peak;
    }
    // The strongest of the axes that had a peak of their own.
    int best = -1;
    for (int ch = 0; ch < 3; ++ch) {
        if (stats[ch].peakIndex != 0 && (best < 0 || stats[ch].max >= stats[best].max)) {
            best = ch;
        }
    }
    if (best >= 0) {
        peak.channel = best;
        peak.index = stats[best].peakIndex;
    }
    return peak;
}

std::array<std::string, 4> AverageTexts(const std::array<ChannelStats, 4>& stats, std::int64_t n) {
    std::array<std::string, 4> texts;
    if (n > 0) {
        for (int ch = 0; ch < 4; ++ch) {
            texts[ch] = FormatFixed2(stats[ch].sum / static_cast<double>(n));
        }
    }
    return texts;
}

} // namespace summary_steps

// The running-extreme rule (a value equal to the extreme replaces it) ends
// with the overall extreme M at the last point whose value equals M (-0.0
// equals 0.0; NaN never replaces), carrying that point's own value. So the pass
// keeps plain per-block extremes and sums, which need no branch, notes the last
// block whose extreme reaches the running one, and looks for the point only in
// that block at the end. The sums run in point order, as the rule's own pass
// adds them, so they are the same to the last bit.
std::array<ChannelExtremes, 4> ScanChannelExtremes(const Sample* samples, std::int64_t n) {
    constexpr std::int64_t kBlock = 64;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double runMax[4] = {-kNone, -kNone, -kNone, -kNone};
    double runMin[4] = {kNone, kNone, kNone, kNone};
    std::int64_t maxBlock[4] = {-1, -1, -1, -1};
    std::int64_t minBlock[4] = {-1, -1, -1, -1};
    // Named accumulators, so that they stay in registers through the block.
    double sx = 0.0, sy = 0.0, sz = 0.0, sv = 0.0;
    for (std::int64_t start = 0; start < n; start += kBlock) {
        const std::int64_t end = std::min(n, start + kBlock);
        double ax = -kNone, ay = -kNone, az = -kNone, av = -kNone;
        double bx = kNone, by = kNone, bz = kNone, bv = kNone;
        for (std::int64_t i = start; i < end; ++i) {
            const Sample& p = samples[i];
            sx += p.x;
            sy += p.y;
            sz += p.z;
            sv += p.vectorSum;
            ax = p.x > ax ? p.x : ax;
            ay = p.y > ay ? p.y : ay;
            az = p.z > az ? p.z : az;
            av = p.vectorSum > av ? p.vectorSum : av;
            bx = p.x < bx ? p.x : bx;
            by = p.y < by ? p.y : by;
            bz = p.z < bz ? p.z : bz;
            bv = p.vectorSum < bv ? p.vectorSum : bv;
        }
        const double blockMax[4] = {ax, ay, az, av};
        const double blockMin[4] = {bx, by, bz, bv};
        for (int c = 0; c < 4; ++c) {
            if (blockMax[c] >= runMax[c] && blockMax[c] != -kNone) {
                runMax[c] = blockMax[c];
                maxBlock[c] = start;
            }
            if (blockMin[c] <= runMin[c] && blockMin[c] != kNone) {
                runMin[c] = blockMin[c];
                minBlock[c] = start;
            }
        }
    }
    const double sum[4] = {sx, sy, sz, sv};
    std::array<ChannelExtremes, 4> stats{};
    // The last point of `block` whose value equals `extreme`.
    const auto lastEqual = [&](std::int64_t block, int c, double extreme) {
        for (std::int64_t i = std::min(n, block + kBlock) - 1; i >= block; --i) {
            if (samples[i].Channel(c) == extreme) {
                return i;
            }
        }
        return std::int64_t{-1};
    };
    for (int c = 0; c < 4; ++c) {
        ChannelExtremes& s = stats[c];
        s.sum = sum[c];
        // A value beyond the start values never replaces them.
        if (maxBlock[c] >= 0 && runMax[c] >= s.max) {
            s.maxIndex = lastEqual(maxBlock[c], c, runMax[c]);
            s.max = samples[s.maxIndex].Channel(c);
        }
        if (minBlock[c] >= 0 && runMin[c] <= s.min) {
            s.minIndex = lastEqual(minBlock[c], c, runMin[c]);
            s.min = samples[s.minIndex].Channel(c);
        }
    }
    return stats;
}

std::vector<SpectrumRow> ComputeSpectrum(const std::vector<Sample>& samples) {
    std::vector<SpectrumRow> spectrum(kFftPoints, SpectrumRow{0.0, 0.0, 0.0, 0.0});
    std::array<double, kFftPoints> reIn{};
    std::array<double, kFftPoints> imIn{};
    std::array<double, kFftPoints> reOut{};
    std::array<double, kFftPoints> imOut{};
    const std::size_t available = std::min<std::size_t>(samples.size(), kFftPoints);
    for (int ch = 0; ch < 3; ++ch) {
        for (std::size_t i = 0; i < kFftPoints; ++i) {
            // A capture shorter than the transform is padded with zeros.
            reIn[i] = i < available ? samples[i].Channel(ch) : 0.0;
            imIn[i] = 0.0;
        }
        Fft(reIn.data(), imIn.data(), kFftPoints, kFftOrder, reOut.data(), imOut.data(), 0, 0);
        for (std::size_t i = 0; i < kFftPoints; ++i) {
            spectrum[i][ch] = std::sqrt(reOut[i] * reOut[i] + imOut[i] * imOut[i]);
        }
    }
    return spectrum;
}

std::string SampleTimeLabel(const MeasurementRecord& record, const DisplayState& state,
                            std::int64_t i) {
    return SampleTimeLabeler(record, state, false).Label(i);
}

namespace {

// How far the labeler steps its clock before it asks localtime again. Clock
// changes (daylight saving, a zone's new offset) are far more than an hour
// apart, so a time an hour on that localtime places where the stepped clock
// does says that nothing changed in between.
constexpr std::time_t kStepSeconds = 3600;
constexpr std::int64_t kDaySeconds = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// The local clock reading of calendar fields as seconds since 1970-01-01
// 00:00:00 of that clock; nothing for a leap second or a year whose labels
// strftime might write differently (outside 0 to 9999).
std::optional<std::int64_t> ClockSeconds(const std::tm& f) {
    if (f.tm_sec > 59 || f.tm_year < -1900 || f.tm_year > 9999 - 1900) {
        return std::nullopt;
    }
    return DaysFromCivil(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday) * kDaySeconds +
           f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
}

void Append2(std::string& out, int v) {
    const char digits[2] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
    out.append(digits, 2);
}

} // namespace

bool SampleTimeLabeler::Agrees(std::time_t t) const {
    const auto fields = LocalFields(t);
    const auto clock = fields ? ClockSeconds(*fields) : std::nullopt;
    return clock && *clock == clockStart_ + (t - spanStart_);
}

void SampleTimeLabeler::Anchor(std::time_t t) {
    haveSpan_ = false;
    const auto fields = LocalFields(t);
    const auto clock = fields ? ClockSeconds(*fields) : std::nullopt;
    if (clock) {
        haveSpan_ = true;
        spanStart_ = t;
        spanEnd_ = t;
        clockStart_ = *clock;
    }
}

bool SampleTimeLabeler::Locate(std::time_t t) {
    for (;;) {
        if (haveSpan_ && t >= spanStart_ && t <= spanEnd_) {
            return true;
        }
        if (!haveSpan_ || t < spanStart_ || t - spanEnd_ > kStepSeconds) {
            Anchor(t);
            return haveSpan_;
        }
        // A little past the span: extend it by a step, or up to the clock change
        // inside that step, found by halving, and go on from the change.
        const std::time_t probe = spanEnd_ + kStepSeconds;
        if (Agrees(probe)) {
            spanEnd_ = probe;
            continue;
        }
        std::time_t same = spanEnd_;
        std::time_t changed = probe;
        while (changed - same > 1) {
            const std::time_t mid = same + (changed - same) / 2;
            (Agrees(mid) ? same : changed) = mid;
        }
        spanEnd_ = same;
        if (t > same) {
            Anchor(changed);
            if (!haveSpan_) {
                return false;
            }
        }
    }
}

bool SampleTimeLabeler::AppendLocal(std::string& out, std::time_t t, bool withDate) {
    // Samples less than a second apart share the text of their second.
    if (useCache_ && haveLast_ && t == lastTime_ && withDate == lastWithDate_) {
        out += last_;
        return true;
    }
    if (useCache_ && Locate(t)) {
        const std::int64_t clock = clockStart_ + (t - spanStart_);
        const std::int64_t days =
            clock >= 0 ? clock / kDaySeconds : -((-clock - 1) / kDaySeconds) - 1;
        const auto second = static_cast<int>(clock - days * kDaySeconds);
        if (withDate && days != day_) {
            day_ = days;
            std::int64_t year = 0;
            int month = 0, day = 0;
            CivilFromDays(days, year, month, day);
            date_.clear();
            date_ += ' ';
            Append2(date_, day);
            date_ += '/';
            Append2(date_, month);
            date_ += '/';
            Append2(date_, static_cast<int>(year % 100));
        }
        last_.clear();
        if (withDate) {
            last_ += date_;
        }
        last_ += ' ';
        Append2(last_, second / 3600);
        last_ += ':';
        Append2(last_, second / 60 % 60);
        last_ += ':';
        Append2(last_, second % 60);
        haveLast_ = true;
        lastTime_ = t;
        lastWithDate_ = withDate;
        out += last_;
        return true;
    }
    const auto fields = LocalFields(t);
    if (!fields) {
        return false;
    }
    char buf[64];
    std::size_t n = 0;
    if (withDate) {
        n = std::strftime(buf, sizeof buf, " %d/%m/%y", &*fields);
        out.append(buf, n);
    }
    n = std::strftime(buf, sizeof buf, " %H:%M:%S", &*fields);
    out.append(buf, n);
    return true;
}

void SampleTimeLabeler::Append(std::string& out, std::int64_t i) {
    const MeasurementHeader& h = state_->header;
    if (h.IsMotionDetection()) {
        if (i < 0 || static_cast<std::size_t>(i) >= record_->samplePositions.size()) {
            return;
        }
        i = record_->samplePositions[static_cast<std::size_t>(i)];
    }
    const std::size_t mark = out.size();
    std::time_t t = 0;
    if (!h.IsSpectralCapture()) {
        const double elapsed = static_cast<double>(i) * state_->sampleInterval;
        const double whole = std::trunc(elapsed);
        if (!OffsetTime(state_->startTime, whole, t) || !AppendLocal(out, t, true)) {
            out.resize(mark);
            return;
        }
        const auto ms = static_cast<std::int64_t>(elapsed * 1000 - whole * 1000);
        if (ms != 0) {
            out += ' ';
            AppendInt(out, ms);
            out += "ms";
        }
        return;
    }
    if (!OffsetTime(state_->startTime, static_cast<double>(i / kFftPoints), t) ||
        !AppendLocal(out, t, false)) {
        out.resize(mark);
        return;
    }
    const std::int64_t part = i % kFftPoints;
    if (part != 0) {
        out += '+';
        AppendInt(out, part);
        out += '/';
        AppendInt(out, kFftPoints);
    }
}

void RefreshSummary(const MeasurementRecord& record, DisplayState& state) {
    using namespace summary_steps;
    const MeasurementHeader& h = state.header;
    SummaryFields& f = state.summary;

    // 1. Start time; a header the calendar cannot represent leaves the field empty.
    const auto start = StartTimeOf(h);
    state.startTime = start.value_or(0);

    // 2. Interval and its field.
    Interval interval = IntervalOf(h, record.isRealTime != 0);
    state.sampleInterval = interval.seconds;
    f.samplingRate = std::move(interval.text);

    // 3. Only a 256-per-second record has a frequency-domain graph.
    if (!h.IsSpectralCapture()) {
        state.frequencyView = false;
    }
    const bool frequency = state.frequencyView;

    // 4. Points shown, never more than the data holds: the samples in the time
    // domain, the spectrum rows in the frequency domain.
    const std::int32_t n = ShownCountOf(record, state, frequency);
    state.shownCount = n;
    state.lastIndex = n;
    state.firstIndex = 1;

    // 5. to 8. The top row.
    f.startTime = start ? TimeText(*start, "%d/%m/%y %H:%M:%S") : std::string();
    f.unit = "g";
    f.samples = FormatInt(n);
    ModeFields mode = ModeOf(h, record.isRealTime != 0);
    f.mode = std::move(mode.mode);
    f.threshold = std::move(mode.threshold);

    // 9. Statistics in one pass. The extremes' texts are built once at the end,
    // from the index of the last point that replaced them: on ties the last
    // point wins, and a flat signal would otherwise build a label per point.
    // The time domain's pass is kept for those who read the same statistics
    // (the command-line summary).
    std::array<ChannelStats, 4> stats{};
    if (frequency) {
        stats = SpectrumStatistics(state.spectrum, n);
        state.timeExtremesCount = -1;
    } else {
        state.timeExtremes = ScanChannelExtremes(record.samples.data(), n);
        state.timeExtremesCount = n;
        for (int ch = 0; ch < 4; ++ch) {
            static_cast<ChannelExtremes&>(stats[ch]) = state.timeExtremes[ch];
            const ChannelStats& s = stats[ch];
            if (s.maxIndex >= 0) {
                f.max[ch] = FormatFixed2(s.max) + " @" + SampleTimeLabel(record, state, s.maxIndex);
            }
            if (s.minIndex >= 0) {
                f.min[ch] = FormatFixed2(s.min) + " @" + SampleTimeLabel(record, state, s.minIndex);
            }
        }
    }

    // 10. Overall extremes over the channels taken; a later channel wins a tie.
    const Overall overall = OverallOf(stats, frequency ? 3 : 4, n);

    // 11. Vertical range.
    state.autoLow = overall.min - 1.0;
    state.autoHigh = overall.max + 1.0;
    state.autoRange = true;
    state.yLow = state.autoLow;
    state.yHigh = state.autoHigh;

    // 12. The spectral peak, with its fallback.
    const Peak peak = PeakOf(stats, frequency, overall.maxChannel);
    if (peak.channel) {
        state.peakChannel = *peak.channel;
    }

    // 13. Peak.
    if (h.IsSpectralCapture()) {
        state.peakIndex = peak.index;
        state.peakFrequency = peak.index * 256.0 / 256.0;
    }

    // 14. Averages; without points the statistics fields stay empty.
    f.avg = AverageTexts(stats, n);
    if (n == 0 && !frequency) {
        for (int ch = 0; ch < 4; ++ch) {
            f.max[ch].clear();
            f.min[ch].clear();
        }
    }
}

} // namespace quiver
