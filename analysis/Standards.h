#pragma once
// Readings of a record against the standards vibration engineers work to:
// whole-body vibration (ISO 2631-1 with the EU directive's exposure values),
// machine severity zones (ISO 10816-1 / 20816, ISO 10816-3), structural
// vibration (DIN 4150-3, short-term, foundation) and transport test profiles
// (a PSD of breakpoints). Every verdict is indicative: the logger is not a
// class-1 instrument, and each assessment states the band the record covers
// against the band the standard asks for.
//
// The record is read as the analysis reads it: the full-resolution readings
// when it has one per sample, else its samples; in m/s² (1 g = 9.80665 m/s²).
// It is cut into segments that are each evenly sampled: the 256-sample
// captures of a spectral record (rateCode 0, sampleCount = 256 x K; capture i
// starts at captureStartsMs[i] when the record has them, else 2 s after the
// one before), the gap-free runs of a Motion Detection record with gaps, or
// the whole record.
//
// ---- Whole-body vibration ----------------------------------------------------
// Weightings (ISO 2631-1:1997, Annex A), s = j 2 pi f, w_i = 2 pi f_i:
//   band limit   Hh = 1 / (1 + sqrt(2) w1 / s + (w1 / s)²)
//                Hl = 1 / (1 + sqrt(2) s / w2 + (s / w2)²)
//   a-v transition Ht = (1 + s / w3) / (1 + s / (Q4 w4) + (s / w4)²)
//   upward step  Hs = (s² + s w5 / Q5 + w5²) / (s² + s w6 / Q6 + w6²)
//   W = Hh Hl Ht Hs (Wk, vertical z) or Hh Hl Ht (Wd, horizontal x and y).
// Realised in the frequency domain: each segment is transformed, its bin at f
// multiplied by W(f) (W(-f) = conj W(f)) and transformed back; a segment
// longer than 65,536 samples in blocks of that length (at 1 kHz 65 s, far
// longer than the 0.4 Hz band limit's time). Exact for
// components on a bin; a tone between bins leaks into its neighbours and is
// weighted through them, with the segment's edges joined: per 1 s capture a
// 4.5 Hz tone through Wk reads 2.3 to 5.1 % low and a 1.5 Hz one through Wd
// 6.6 to 12.7 % low, as its phase in the capture goes round (a 2.5 Hz one
// through Wd 3.9 % high to 7.7 % low), so bursts understate x and y, whose
// weighting Wd peaks at the low frequencies.
// Per axis, over every weighted sample of every segment (T_m the measured
// time, N samples at fs):
//   a_w   = sqrt(sum a² / N)                               (6.4.1)
//   crest = max |a| / a_w                                  (6.2.1)
//   VDV   = (sum a⁴ / fs)^(1/4)                            (6.3.2)
//   MTVV  = the largest 1 s running RMS (linear integration) inside a
//           segment of at least 1 s                        (6.3.1)
//   additional methods are called for when MTVV / a_w > 1.5 or
//   VDV / (a_w T_m^(1/4)) > 1.75                           (6.3.3)
//   a_v = sqrt((kx a_wx)² + (ky a_wy)² + (kz a_wz)²), k = 1.4, 1.4, 1 (7.2.2)
// Daily exposure over T (the hours given, else the measured time), with the
// axis factors k:
//   A(8)   = max(kx a_wx, ky a_wy, kz a_wz) sqrt(T / 8 h)
//   hours to the action value = 8 h (0.5 / max(k a_w))²
//   eVDV_j = 1.4 k_j a_wj T^(1/4), T in seconds            (6.3.2, the estimate)
//   scaled VDV_j = k_j VDV_j (T / T_m)^(1/4)
// against the action and limit values of Directive 2002/44/EC, Article 3:
// A(8) 0.5 and 1.15 m/s², VDV 9.1 and 21 m/s^1.75 (the larger of eVDV and the
// scaled VDV); a value equal to one is "at" it. A crest factor above 9 means
// the basic method underestimates: the VDV is given beside it. A verdict only
// for records whose Nyquist frequency is at least 80 Hz.
//
// ---- Machine severity ----------------------------------------------------------
// Velocity RMS per axis over 10 Hz to the Nyquist frequency, from the Hann
// Welch density as the analysis integrates it (v² = sum PSD df / (2 pi f)²);
// the largest axis's zone for the machine's class or group; a value on a
// boundary belongs to the lower zone. With a baseline (ISO 10816-3, the
// operational limits of its annex):
//   ALARM = min(baseline + 0.25 B/C, 1.25 B/C),   TRIP = 1.25 C/D.
// Records whose Nyquist frequency is below 20 Hz are refused.
//
// ---- Structural vibration ------------------------------------------------------
// Per segment and axis: the acceleration less its mean, integrated by the
// trapezoid rule (v_i = v_(i-1) + (a_(i-1) + a_i) / (2 fs)), the velocity's
// least-squares line removed, then the high-pass of analysis/HighPass.h (1 Hz,
// zero phase, even-symmetric padding). PPV = max |v|; the dominant frequency
// is that of the largest peak of the velocity's Hann amplitude spectrum,
// refined by a parabola through the peak bin and its neighbours. The worst
// segment of an axis is the one with the largest PPV / line(f). The trapezoid
// rule's gain is (w T / 2) / tan(w T / 2): 0.995 at 10 Hz, 0.916 at 40 Hz for
// 256 samples a second, so faster components read low. Documents with
// hundredths only are refused (one step of 0.01 g is 1.56 mm/s at 10 Hz).
//
// ---- Transport profiles ----------------------------------------------------------
// A profile is breakpoints (f_i, P_i) in g²/Hz with log-log interpolation:
//   P(f) = P_i (f / f_i)^b,  b = ln(P_(i+1) / P_i) / ln(f_(i+1) / f_i),
// integrated exactly: P_i f_i ((f_b / f_i)^(b+1) - (f_a / f_i)^(b+1)) / (b + 1),
// or P_i f_i ln(f_b / f_a) when b = -1. The measured Grms is the square root of
// the sum of the Hann density times the part of each bin's width
// [f_k - df / 2, f_k + df / 2] inside the band, the band being the profile's
// clipped to the record's (the first bin up to the Nyquist frequency).
#include "analysis/Units.h"
#include "document/MeasurementRecord.h"

#include <array>
#include <complex>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

enum class Standard { WholeBody, Machine, Structure, Profile };

// "wbv", "machine", "structure", "profile".
std::string_view StandardName(Standard standard);
std::optional<Standard> StandardFromName(std::string_view name);

// ---- Tables -----------------------------------------------------------------

// ISO 2631-1:1997, Annex A, Table A.2: the parameters of the transfer functions.
struct WeightingParameters {
    double f1, f2, f3, f4, q4;
    bool step; // Hs applies
    double f5, q5, f6, q6;
};
inline constexpr WeightingParameters kWeightingWk{0.4,  100.0, 12.5, 12.5, 0.63,
                                                  true, 2.37,  0.91, 3.35, 0.91};
inline constexpr WeightingParameters kWeightingWd{0.4,   100.0, 2.0, 2.0, 0.63,
                                                  false, 0.0,   0.0, 0.0, 0.0};

// ISO 2631-1:1997, 7.2.2: the axis factors for health (x, y, z).
inline constexpr std::array<double, 3> kHealthAxisFactors{1.4, 1.4, 1.0};
// ISO 2631-1:1997, 6.3.3: the ratios above which the additional methods apply.
inline constexpr double kMtvvRatioLimit = 1.5;
inline constexpr double kVdvRatioLimit = 1.75;
// ISO 2631-1:1997, 6.2.1: the crest factor up to which the basic method holds.
inline constexpr double kCrestFactorLimit = 9.0;
// ISO 2631-1:1997, 6.3.2: the constant of the estimated VDV.
inline constexpr double kEstimatedVdvFactor = 1.4;
// Directive 2002/44/EC, Article 3(2): whole-body action and limit values.
inline constexpr double kExposureActionA8 = 0.5;  // m/s²
inline constexpr double kExposureLimitA8 = 1.15;  // m/s²
inline constexpr double kExposureActionVdv = 9.1; // m/s^1.75
inline constexpr double kExposureLimitVdv = 21.0; // m/s^1.75
// ISO 2631-1:1997, 8.2.2: the health band in Hz; the slowest Nyquist frequency
// a verdict is given for.
inline constexpr double kWholeBodyBandLowHz = 0.5;
inline constexpr double kWholeBodyBandHighHz = 80.0;

// Zone boundaries A/B, B/C, C/D in mm/s RMS.
struct ZoneBoundaries {
    double ab, bc, cd;
};
enum class MachineCategory {
    ClassI,
    ClassII,
    ClassIII,
    ClassIV,
    Group1Rigid,
    Group1Flexible,
    Group2Rigid,
    Group2Flexible
};
// ISO 10816-1:1995, Annex B, Table B.1: classes I to IV.
inline constexpr ZoneBoundaries kClassI{0.71, 1.8, 4.5};
inline constexpr ZoneBoundaries kClassII{1.12, 2.8, 7.1};
inline constexpr ZoneBoundaries kClassIII{1.8, 4.5, 11.2};
inline constexpr ZoneBoundaries kClassIV{2.8, 7.1, 18.0};
// ISO 10816-3:2009, Annex A, Tables A.1 and A.2: groups 1 and 2 on rigid and
// flexible supports.
inline constexpr ZoneBoundaries kGroup1Rigid{2.3, 4.5, 7.1};
inline constexpr ZoneBoundaries kGroup1Flexible{3.5, 7.1, 11.0};
inline constexpr ZoneBoundaries kGroup2Rigid{1.4, 2.8, 4.5};
inline constexpr ZoneBoundaries kGroup2Flexible{2.3, 4.5, 7.1};
// ISO 10816-1 / 10816-3: the band of the velocity, in Hz, and the slowest
// Nyquist frequency read.
inline constexpr double kMachineBandLowHz = 10.0;
inline constexpr double kMachineBandHighHz = 1000.0;
inline constexpr double kMachineMinNyquistHz = 20.0;
// ISO 10816-3, operational limits: ALARM at baseline + this x B/C, capped at
// the cap x B/C; TRIP at the trip factor x C/D.
inline constexpr double kAlarmStep = 0.25;
inline constexpr double kAlarmCap = 1.25;
inline constexpr double kTripFactor = 1.25;

ZoneBoundaries BoundariesOf(MachineCategory category);
// "I" to "IV", "1r", "1f", "2r", "2f".
std::string_view CategoryName(MachineCategory category);
std::optional<MachineCategory> CategoryFromName(std::string_view name);
// 'A' to 'D'; a value on a boundary is in the lower zone.
char ZoneOf(double velocityMmS, const ZoneBoundaries& b);

// DIN 4150-3, Table 1 (short-term, foundation): the corners (Hz, mm/s) of the
// lines, linear in frequency between them, the last value above 100 Hz.
struct LineCorner {
    double hz, mmS;
};
inline constexpr std::array<LineCorner, 4> kLine1{{{1, 20}, {10, 20}, {50, 40}, {100, 50}}};
inline constexpr std::array<LineCorner, 4> kLine2{{{1, 5}, {10, 5}, {50, 15}, {100, 20}}};
inline constexpr std::array<LineCorner, 4> kLine3{{{1, 3}, {10, 3}, {50, 8}, {100, 10}}};
// DIN 4150-3, Table 3 (long-term, top floor, horizontal), lines 1 to 3, mm/s.
inline constexpr std::array<double, 3> kLongTermMmS{10.0, 5.0, 2.5};
// The band the lines are given for, in Hz, and the slowest Nyquist frequency a
// verdict is given for (our choice: the lines rise from 10 to 50 Hz, where
// slower records see nothing).
inline constexpr double kStructureBandLowHz = 1.0;
inline constexpr double kStructureBandHighHz = 100.0;
inline constexpr double kStructureMinNyquistHz = 50.0;
// The line's value at `hz` (line 1 to 3); below the first corner its value.
double StructureLine(int line, double hz);

// ---- Weightings ----------------------------------------------------------------

enum class Weighting { Wk, Wd };
std::complex<double> WeightingResponse(Weighting weighting, double hz);
inline double WeightingMagnitude(Weighting weighting, double hz) {
    return std::abs(WeightingResponse(weighting, hz));
}
// The weighting of axis 0 to 2: Wd for x and y, Wk for z.
inline Weighting AxisWeighting(int axis) {
    return axis == 2 ? Weighting::Wk : Weighting::Wd;
}

// The weighted signal of one evenly sampled segment (frequency domain).
std::vector<double> WeightSegment(const double* x, std::size_t n, double sampleRateHz,
                                  Weighting weighting);

// The daily exposure from the per-axis a_w (m/s²) and measured VDV
// (m/s^1.75) over `measuredSeconds`, for an exposure of `exposureSeconds`.
struct DailyExposure {
    double a8 = 0.0;
    double hoursToAction = 0.0; // infinite for no vibration
    double hoursToLimit = 0.0;
    std::array<double, 3> evdv{};
    std::array<double, 3> scaledVdv{};
    double vdv = 0.0; // the largest of evdv and scaledVdv
    // 0 below the action value, 1 at it, 2 above it, 3 at the limit value, 4 above it.
    int a8Step = 0;
    int vdvStep = 0;
};
DailyExposure DailyExposureOf(const std::array<double, 3>& aw, const std::array<double, 3>& vdv,
                              double measuredSeconds, double exposureSeconds,
                              const std::array<double, 3>& axisK = kHealthAxisFactors);
// The step of a value against an action and a limit value, as in DailyExposure.
int ExposureStep(double value, double action, double limit);

// ALARM and TRIP for a baseline, in mm/s.
struct OperationalLimits {
    double alarm = 0.0;
    double trip = 0.0;
};
OperationalLimits OperationalLimitsOf(const ZoneBoundaries& b, double baselineMmS);

// The peak particle velocity of one evenly sampled segment of acceleration in
// m/s² (at least 8 values), in mm/s, and its dominant frequency.
struct PeakVelocity {
    double ppvMmS = 0.0;
    double dominantHz = 0.0;
};
PeakVelocity PeakParticleVelocity(const double* ms2, std::size_t n, double sampleRateHz);

// ---- Profiles ----------------------------------------------------------------

struct ProfilePoint {
    double hz = 0.0;
    double g2PerHz = 0.0;
};
struct TransportProfile {
    std::string name;
    std::vector<ProfilePoint> points; // increasing frequencies, positive values
};
// Reads "frequency_hz,psd_g2_per_hz" lines: an optional header line of those
// two names, blank lines and lines starting with '#' skipped; at least two
// points, frequencies strictly increasing, every value positive and finite.
// False with a sentence naming the line in `error`.
bool ParseProfileCsv(std::string_view text, TransportProfile& out, std::string& error);
// The profile's density at `hz` (log-log between breakpoints); 0 outside.
double ProfileDensity(const TransportProfile& profile, double hz);
// The integral of the density over [lowHz, highHz] (clipped to the profile).
double ProfileMeanSquare(const TransportProfile& profile, double lowHz, double highHz);
// The mean square of a density of bins k df (k from 0) over [lowHz, highHz],
// each bin counted by the part of its width inside the band.
double BinnedMeanSquare(const std::vector<double>& density, double binHz, double lowHz,
                        double highHz);

// ---- The assessment ------------------------------------------------------------

struct AssessOptions {
    Standard standard = Standard::WholeBody;
    AccelerationUnit units = AccelerationUnit::MetersPerSecondSquared; // acceleration figures
    // Whole-body.
    std::array<double, 3> axisK = kHealthAxisFactors;
    std::optional<double> exposureHours;
    // Machine.
    MachineCategory category = MachineCategory::ClassII;
    std::optional<double> baselineMmS;
    // Structure: line 1 to 3.
    int line = 2;
    // Profile.
    TransportProfile profile;
    // Fill the plot's curves (the Analysis window's page; the command line
    // leaves them out).
    bool withPlot = false;
};

enum class VerdictLevel { None, Green, Amber, Red };
std::string_view LevelName(VerdictLevel level); // "none", "green", "amber", "red"

// One figure: a number (value, in `unit`) or a text; none for undefined.
struct AssessFigure {
    std::string key;   // snake_case
    std::string label; // for people
    std::optional<double> value;
    std::string unit;
    std::string text; // for a figure that is a word (a zone, an axis)
};

struct ExceedanceBand {
    int axis = 0;
    double startHz = 0.0;
    double endHz = 0.0;
    double largestRatioDb = 0.0;
};

// The structural reading of one capture or gap-free run: its start in seconds
// from the first one's, and per axis the PPV (mm/s) and dominant frequency (Hz).
struct SegmentReading {
    std::size_t index = 0; // from 0
    double startSeconds = 0.0;
    std::array<double, 3> ppvMmS{};
    std::array<double, 3> dominantHz{};
};

struct Assessment {
    Standard standard = Standard::WholeBody;
    std::string title;    // the standard in words
    bool usable = false;  // false: refused, `refusal` says why
    std::string refusal;  // a sentence
    bool covered = false; // the record covers enough of the band for a verdict
    VerdictLevel level = VerdictLevel::None;
    std::string verdict; // words, "indicative: ..."; empty without a verdict
    double coveredLowHz = 0.0, coveredHighHz = 0.0;
    double askedLowHz = 0.0, askedHighHz = 0.0;
    std::string coverage; // a sentence: the band covered against the band asked
    std::vector<std::string> notes;
    std::vector<AssessFigure> figures;    // the same keys for every record of a standard
    std::vector<ExceedanceBand> bands;    // profiles
    std::vector<SegmentReading> segments; // structural vibration: every segment read
    // For a plot over frequency: the measured spectrum the standard reads
    // (the worst axis) and the standard's curve over it (the weighted
    // spectrum, the profile, the line), both in `plotUnit`.
    std::vector<double> plotHz;
    std::vector<double> measured;
    std::string measuredName;
    std::vector<double> curve;
    std::string curveName;
    std::string plotUnit;
};

// Assesses `record`, sampled every `sampleIntervalSeconds` (the display
// state's interval).
Assessment AssessRecord(const MeasurementRecord& record, double sampleIntervalSeconds,
                        const AssessOptions& options);
// The figure keys AssessRecord gives for these options, in order.
std::vector<std::string> AssessmentKeys(const AssessOptions& options);

} // namespace quiver
