#pragma once
// What the views derive from the record: the header copy, the times, the number
// of points shown, the spectrum, the vertical range, the spectral peak and the
// twenty summary texts. RefreshSummary computes it; the graph, the summary bar,
// the lists, the reports and the command-line tool read it. Nobody keeps a copy,
// and only the document writes it (CQMDoc's named operations).
#include "document/MeasurementHeader.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace quiver {

// What the graph pane shows: the start screen until a measurement exists, then
// the graph; printing a list or the free-fall events sets the kind printed,
// which Ctrl+P prints again. The values are those the print kinds use.
enum class DisplayMode : std::uint8_t { StartScreen = 0, Graph = 1, List = 2, FreeFallEvents = 3 };

// The twenty fields of the summary bar, also the header block of both reports.
struct SummaryFields {
    std::string startTime;    // "Start Time"
    std::string samplingRate; // "Sampling rate"
    std::string samples;      // "Samples"
    std::string unit;         // "Unit"
    std::string mode;         // "Mode"
    // Per channel: 0 X, 1 Y, 2 Z, 3 vector sum.
    std::array<std::string, 4> max;
    std::array<std::string, 4> min;
    std::array<std::string, 4> avg;
    std::array<std::string, 3> threshold; // no threshold for the vector sum

    friend bool operator==(const SummaryFields&, const SummaryFields&) = default;
};

// The statistics of one channel over the first `n` samples, with the summary
// bar's rules: the running extremes start at -20000 and +20000 and a value equal
// to the extreme replaces it, so the last of equal points wins.
struct ChannelExtremes {
    double max = -20000.0;
    double min = 20000.0;
    double sum = 0.0;
    // Index of the last point that replaced the extreme; -1 while none did.
    std::int64_t maxIndex = -1;
    std::int64_t minIndex = -1;
};

using SpectrumRow = std::array<double, 4>; // X, Y, Z magnitudes; column 3 unused

// Height in pixels of the summary strip above a time-domain graph (the
// frequency-domain graph has none). The strip is the view's state
// (graph/SummaryStrip.h).
inline constexpr int kSummaryHeight = 155;

struct DisplayState {
    MeasurementHeader header; // copy of the record's header (kept at 1 during a live reading)
    std::time_t startTime = 0;
    double sampleInterval = 0.0; // seconds
    std::int32_t shownCount = 0; // points the displays use; 0: nothing shown
    bool frequencyView = false;
    std::vector<SpectrumRow> spectrum; // 256 rows when rateCode is 0, else empty
    std::int32_t fftLength = 256;

    // Displayed point range, 1-based, firstIndex inclusive.
    std::int32_t firstIndex = 1;
    std::int32_t lastIndex = 0;

    // Vertical range: the data range and the range in use. The configured
    // range is a setting (Settings::axisLow, axisHigh).
    double autoLow = 0.0;
    double autoHigh = 0.0;
    bool autoRange = true;
    double yLow = 0.0;
    double yHigh = 0.0;

    // Spectral peak.
    std::int32_t peakIndex = 0;
    int peakChannel = 0;
    double peakFrequency = 0.0;

    DisplayMode displayMode = DisplayMode::StartScreen;

    SummaryFields summary;

    // The time domain's statistics of X, Y, Z and the vector sum that the last
    // refresh found over its first timeExtremesCount samples; -1 when it showed
    // the spectrum, or a live reading has run since.
    std::array<ChannelExtremes, 4> timeExtremes{};
    std::int64_t timeExtremesCount = -1;
};

} // namespace quiver
