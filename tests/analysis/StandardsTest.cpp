// The readings against the standards: the weightings, the exposure arithmetic,
// the severity zones and operational limits, the structural lines and peak
// particle velocity, the transport profiles, each with the figures the
// standards' own worked values give; and whole assessments of generated burst
// records with full-resolution readings.
#include "analysis/Standards.h"
#include "analysis/HighPass.h"
#include "document/Readings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace quiver {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFs = 256.0;

// A burst record of `captures` 256-sample captures at 256 Hz with full-resolution
// readings (4 mg steps): axis `axis` carries `peakMs2` sin(2 pi hz t), the
// others nothing; z also carries gravity.
MeasurementRecord ToneRecord(int axis, double hz, double peakMs2, std::size_t captures = 4,
                             std::uint16_t rateCode = 0) {
    MeasurementRecord r;
    r.header.rateCode = rateCode;
    const double fs = rateCode == 0 ? kFs : 1000.0 / rateCode;
    const std::size_t n = captures * 256;
    r.header.sampleCount = static_cast<std::uint32_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i % 256) / fs +
                         (rateCode == 0 ? 0.0 : static_cast<double>(i / 256) * 256.0 / fs);
        const double mg = peakMs2 * std::sin(2 * kPi * hz * t) / kStandardGravity * 1000.0;
        int v[3] = {0, 0, 1000};
        v[axis] += static_cast<int>(4 * std::lround(mg / 4));
        const Reading reading{static_cast<std::int16_t>(v[0]), static_cast<std::int16_t>(v[1]),
                              static_cast<std::int16_t>(v[2])};
        r.samples.push_back(SampleOfReading(reading));
        r.readings.push_back(reading);
    }
    return r;
}

const AssessFigure& Figure(const Assessment& a, const std::string& key) {
    for (const AssessFigure& f : a.figures) {
        if (f.key == key) {
            return f;
        }
    }
    ADD_FAILURE() << "no figure " << key;
    static const AssessFigure none;
    return none;
}

double Value(const Assessment& a, const std::string& key) {
    const auto& v = Figure(a, key).value;
    EXPECT_TRUE(v.has_value()) << key;
    return v.value_or(NAN);
}

TEST(Weightings, MatchTheWorkedValuesAt4Hz) {
    EXPECT_NEAR(WeightingMagnitude(Weighting::Wk, 4.0), 0.967, 0.0005);
    EXPECT_NEAR(WeightingMagnitude(Weighting::Wd, 4.0), 0.512, 0.0005);
    EXPECT_EQ(WeightingMagnitude(Weighting::Wk, 0.0), 0.0) << "DC (gravity) is weighted out";
}

TEST(WholeBody, WeightedRmsOfTonesInBursts) {
    // On a bin the frequency-domain weighting is exact; off a bin it reads low,
    // as the header says (Wk at 4.5 Hz, Wd at 1.5 Hz per 1 s capture).
    struct Case {
        int axis;
        double hz;
        double lowPercent, highPercent; // how far below W(f) x RMS the a_w may read
    } cases[] = {
        {2, 4.0, -1, 1},
        {0, 16.0, -1, 1},
        {2, 4.5, 2, 6},
        {0, 1.5, 5, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " at " << c.hz << " Hz");
        const MeasurementRecord r = ToneRecord(c.axis, c.hz, std::sqrt(2.0), 8);
        AssessOptions o;
        const Assessment a = AssessRecord(r, 1.0 / kFs, o);
        ASSERT_TRUE(a.usable) << a.refusal;
        EXPECT_TRUE(a.covered);
        const double expected = WeightingMagnitude(AxisWeighting(c.axis), c.hz);
        const double got = Value(a, std::string("a_w_") + "xyz"[c.axis]);
        const double lowBy = 100.0 * (1.0 - got / expected);
        EXPECT_GE(lowBy, c.lowPercent) << got;
        EXPECT_LE(lowBy, c.highPercent) << got;
        if (c.lowPercent < 0) {
            EXPECT_NEAR(Value(a, std::string("crest_") + "xyz"[c.axis]), std::sqrt(2.0), 0.01);
        }
    }
}

TEST(WholeBody, OffBinTonesReadLowByWhatTheNotesSay) {
    // Per 1 s capture, over the tone's phase: on a bin exact, between bins low.
    struct Case {
        Weighting weighting;
        double hz, leastLow, mostLow; // per cent
    } cases[] = {
        {Weighting::Wk, 4.0, -0.01, 0.01},
        {Weighting::Wk, 4.5, 2.0, 5.2},
        {Weighting::Wd, 1.5, 6.5, 13.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz");
        double least = 1e9, most = -1e9;
        for (int k = 0; k < 36; ++k) {
            std::vector<double> x(256);
            for (std::size_t i = 0; i < x.size(); ++i) {
                x[i] = std::sqrt(2.0) *
                       std::sin(2 * kPi * c.hz * static_cast<double>(i) / kFs + k * kPi / 36);
            }
            const std::vector<double> y = WeightSegment(x.data(), x.size(), kFs, c.weighting);
            double sum = 0.0;
            for (const double v : y) {
                sum += v * v;
            }
            const double low =
                100.0 * (1.0 - std::sqrt(sum / 256.0) / WeightingMagnitude(c.weighting, c.hz));
            least = std::min(least, low);
            most = std::max(most, low);
        }
        EXPECT_GE(least, c.leastLow);
        EXPECT_LE(most, c.mostLow);
    }
}

TEST(WholeBody, ExposureFigures) {
    const double hour = 3600.0;
    struct Case {
        const char* name;
        std::array<double, 3> aw;
        double hours;
        double a8, evdvMax;
        int a8Step, vdvStep;
    } cases[] = {
        {"z 0.5 for 2 h", {0, 0, 0.5}, 2, 0.25, 1.4 * 0.5 * std::pow(2 * hour, 0.25), 0, 0},
        {"x 0.5 for 2 h", {0.5, 0, 0}, 2, 0.35, 1.4 * 1.4 * 0.5 * std::pow(2 * hour, 0.25), 0, 0},
        {"z 0.5 for 8 h", {0, 0, 0.5}, 8, 0.5, 9.119, 1, 2},
        {"z 1.15 for 8 h", {0, 0, 1.15}, 8, 1.15, 1.4 * 1.15 * std::pow(8 * hour, 0.25), 3, 2},
        {"z 2 for 8 h", {0, 0, 2.0}, 8, 2.0, 1.4 * 2.0 * std::pow(8 * hour, 0.25), 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A measured VDV small enough to leave the estimate the larger.
        const DailyExposure d = DailyExposureOf(c.aw, {0, 0, 0}, 60.0, c.hours * hour);
        EXPECT_NEAR(d.a8, c.a8, 1e-9);
        EXPECT_NEAR(d.vdv, c.evdvMax, 5e-4);
        EXPECT_EQ(d.a8Step, c.a8Step);
        EXPECT_EQ(d.vdvStep, c.vdvStep);
    }
    // 9.12 m/s^1.75 over 8 h: above the action value; the hours to the action
    // value of a_wz = 0.5 are the 8 h of the definition.
    const DailyExposure d = DailyExposureOf({0, 0, 0.5}, {0, 0, 0}, 60, 8 * hour);
    EXPECT_NEAR(d.evdv[2], 9.12, 0.005);
    EXPECT_EQ(d.vdvStep, 2);
    EXPECT_NEAR(d.hoursToAction, 8.0, 1e-9);
    EXPECT_NEAR(d.hoursToLimit, 8.0 * std::pow(1.15 / 0.5, 2), 1e-9);
    // The measured VDV scales with the fourth root of the time.
    const DailyExposure s = DailyExposureOf({0, 0, 0.1}, {0, 0, 2.0}, 1800, 8 * hour);
    EXPECT_NEAR(s.scaledVdv[2], 2.0 * std::pow(16.0, 0.25), 1e-12);
    EXPECT_EQ(s.vdv, s.scaledVdv[2]);
}

TEST(WholeBody, VerdictOnlyWhereTheBandIsCovered) {
    AssessOptions o;
    o.exposureHours = 8.0;
    // A 10 Hz tone on z of a_w well above the limit value.
    const Assessment burst = AssessRecord(ToneRecord(2, 10, 4.0, 4), 1.0 / kFs, o);
    ASSERT_TRUE(burst.usable);
    EXPECT_TRUE(burst.covered);
    EXPECT_EQ(burst.level, VerdictLevel::Red);
    EXPECT_NE(burst.verdict.find("above the limit value"), std::string::npos) << burst.verdict;
    EXPECT_NEAR(burst.coveredLowHz, 1.0, 1e-12);
    EXPECT_NEAR(burst.coveredHighHz, 128.0, 1e-12);

    // 100 samples a second: Nyquist 50 Hz, figures without a verdict.
    const Assessment slow = AssessRecord(ToneRecord(2, 10, 4.0, 4, 10), 0.010, o);
    ASSERT_TRUE(slow.usable);
    EXPECT_FALSE(slow.covered);
    EXPECT_EQ(slow.level, VerdictLevel::None);
    EXPECT_TRUE(slow.verdict.empty());
    EXPECT_TRUE(Figure(slow, "a_w_z").value.has_value());
    // Its one 25.6 s run allows MTVV; a burst of 1 s does as well.
    EXPECT_TRUE(Figure(slow, "mtvv_z").value.has_value());
    EXPECT_NEAR(Value(burst, "mtvv_z"), Value(burst, "a_w_z"), 1e-3 * Value(burst, "a_w_z"));
}

TEST(Machine, ZonesAndLimits) {
    struct Zone {
        MachineCategory category;
        double mmS;
        char zone;
    } zones[] = {
        {MachineCategory::ClassII, 1.12, 'A'},        {MachineCategory::ClassII, 1.1201, 'B'},
        {MachineCategory::ClassII, 2.8, 'B'},         {MachineCategory::ClassII, 2.81, 'C'},
        {MachineCategory::ClassII, 7.1, 'C'},         {MachineCategory::ClassII, 7.2, 'D'},
        {MachineCategory::ClassI, 0.71, 'A'},         {MachineCategory::ClassIV, 18.0, 'C'},
        {MachineCategory::ClassIII, 4.6, 'C'},        {MachineCategory::Group1Rigid, 2.3, 'A'},
        {MachineCategory::Group1Flexible, 11.0, 'C'}, {MachineCategory::Group2Rigid, 4.6, 'D'},
        {MachineCategory::Group2Flexible, 4.5, 'B'},
    };
    for (const Zone& z : zones) {
        SCOPED_TRACE(testing::Message() << CategoryName(z.category) << " at " << z.mmS);
        EXPECT_EQ(ZoneOf(z.mmS, BoundariesOf(z.category)), z.zone);
    }
    struct Limit {
        MachineCategory category;
        double baseline, alarm, trip;
    } limits[] = {
        {MachineCategory::ClassII, 1.0, 1.7, 8.875},
        {MachineCategory::ClassII, 3.0, 3.5, 8.875}, // capped at 1.25 x B/C
        {MachineCategory::Group1Rigid, 2.0, 3.125, 8.875},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(testing::Message() << CategoryName(l.category) << " baseline " << l.baseline);
        const OperationalLimits got = OperationalLimitsOf(BoundariesOf(l.category), l.baseline);
        EXPECT_NEAR(got.alarm, l.alarm, 1e-12);
        EXPECT_NEAR(got.trip, l.trip, 1e-12);
    }
    for (const char* name : {"I", "II", "III", "IV", "1r", "1f", "2r", "2f"}) {
        ASSERT_TRUE(CategoryFromName(name).has_value()) << name;
        EXPECT_EQ(CategoryName(*CategoryFromName(name)), name);
    }
    EXPECT_FALSE(CategoryFromName("V").has_value());
}

TEST(Machine, ToneInBurstsReadsItsVelocity) {
    // 25 Hz, 0.05 g peak: 0.05 g0 / (2 pi 25) / sqrt(2) = 2.207 mm/s RMS.
    const double peak = 0.05 * kStandardGravity;
    AssessOptions o;
    o.standard = Standard::Machine;
    o.category = MachineCategory::ClassII;
    o.baselineMmS = 1.0;
    const Assessment a = AssessRecord(ToneRecord(0, 25, peak, 8), 1.0 / kFs, o);
    ASSERT_TRUE(a.usable) << a.refusal;
    EXPECT_NEAR(Value(a, "velocity_rms_x"), 2.207, 0.01 * 2.207);
    EXPECT_EQ(Figure(a, "zone").text, "B");
    EXPECT_EQ(Figure(a, "axis").text, "X");
    EXPECT_NEAR(Value(a, "alarm"), 1.7, 1e-12);
    EXPECT_EQ(a.level, VerdictLevel::Amber) << "above ALARM: " << a.verdict;
    EXPECT_NEAR(a.coveredHighHz, 128.0, 1e-12);
    EXPECT_NEAR(a.askedHighHz, 1000.0, 1e-12);

    o.category = MachineCategory::ClassI; // B/C 1.8: zone C
    o.baselineMmS.reset();
    const Assessment c = AssessRecord(ToneRecord(0, 25, peak, 8), 1.0 / kFs, o);
    EXPECT_EQ(Figure(c, "zone").text, "C");
    EXPECT_EQ(c.level, VerdictLevel::Amber);

    // 10 samples a second: Nyquist 5 Hz, refused.
    const Assessment slow = AssessRecord(ToneRecord(0, 2, peak, 2, 100), 0.1, o);
    EXPECT_FALSE(slow.usable);
    EXPECT_NE(slow.refusal.find("Nyquist"), std::string::npos);
    EXPECT_EQ(slow.figures.size(), c.figures.size()) << "the same keys, empty";
}

TEST(Structure, LinesAreLinearBetweenTheCorners) {
    struct Case {
        int line;
        double hz, mmS;
    } cases[] = {
        {2, 30, 10.0}, {1, 5, 20},   {1, 10, 20}, {1, 75, 45},  {1, 250, 50}, {2, 10, 5},
        {2, 50, 15},   {2, 100, 20}, {3, 50, 8},  {3, 30, 5.5}, {3, 0.5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " at " << c.hz << " Hz");
        EXPECT_NEAR(StructureLine(c.line, c.hz), c.mmS, 1e-12);
    }
}

TEST(Structure, PeakParticleVelocityOfExactTones) {
    struct Case {
        double hz, peakMs2, ppv;
    } cases[] = {
        {10.0, 0.5, 7.96},
        {10.5, 0.5, 7.58},
        {25.0, 2.0, 12.73},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz");
        std::vector<double> a(256);
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = c.peakMs2 * std::sin(2 * kPi * c.hz * static_cast<double>(i) / kFs);
        }
        const PeakVelocity p = PeakParticleVelocity(a.data(), a.size(), kFs);
        EXPECT_NEAR(p.ppvMmS, c.ppv, 0.03 * c.ppv);
        EXPECT_NEAR(p.dominantHz, c.hz, 0.3);
        if (c.hz == 10.0) {
            // Above line 2 (5 mm/s at 10 Hz) by 1.59.
            EXPECT_NEAR(p.ppvMmS / StructureLine(2, p.dominantHz), 1.59, 0.03 * 1.59);
        }
    }
}

TEST(Structure, BurstRecordsOf4MgReadings) {
    struct Case {
        double hz, peakMs2, ppv;
        int line;
        VerdictLevel level;
    } cases[] = {
        {10.0, 2.0, 31.83, 1, VerdictLevel::Red},
        {10.5, 2.0, 30.32, 1, VerdictLevel::Red},
        {10.0, 2.0, 31.83, 1, VerdictLevel::Red},
        // The trapezoid rule reads low as the frequency rises: at 40 Hz its gain
        // is (w T / 2) / tan(w T / 2) = 0.916 at 256 Hz.
        {40.0, 2.0, 7.96 * 0.916, 1, VerdictLevel::Green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz");
        AssessOptions o;
        o.standard = Standard::Structure;
        o.line = c.line;
        const Assessment a = AssessRecord(ToneRecord(2, c.hz, c.peakMs2, 3), 1.0 / kFs, o);
        ASSERT_TRUE(a.usable) << a.refusal;
        EXPECT_NEAR(Value(a, "ppv_z"), c.ppv, 0.03 * c.ppv);
        EXPECT_NEAR(Value(a, "ratio"), Value(a, "ppv_z") / StructureLine(c.line, c.hz), 0.02);
        EXPECT_EQ(a.level, c.level) << a.verdict;
    }
    // Line 2 at 10 Hz: 7.96 mm/s is above (ratio 1.59).
    AssessOptions o;
    o.standard = Standard::Structure;
    const Assessment a = AssessRecord(ToneRecord(1, 10.0, 0.5, 2), 1.0 / kFs, o);
    ASSERT_TRUE(a.usable);
    EXPECT_EQ(a.level, VerdictLevel::Red);
    EXPECT_NE(a.verdict.find("above line 2"), std::string::npos) << a.verdict;
    EXPECT_NE(a.notes[0].find("0.62 mm/s"), std::string::npos);
    // At 0.5 m/s² the 4 mg steps raise the peak by several per cent (the note's
    // figure): from 7.96 mm/s to about 8.6.
    EXPECT_GT(Value(a, "ppv_y"), 1.03 * 7.96);
    EXPECT_LT(Value(a, "ppv_y"), 1.10 * 7.96);

    MeasurementRecord hundredths = ToneRecord(1, 10.0, 0.5, 2);
    hundredths.readings.clear();
    const Assessment refused = AssessRecord(hundredths, 1.0 / kFs, o);
    EXPECT_FALSE(refused.usable);
    EXPECT_NE(refused.refusal.find("hundredths"), std::string::npos);

    // 100 samples a second (Nyquist 50 Hz) is read; 40 a second gives the
    // figures without a verdict.
    const Assessment hundred = AssessRecord(ToneRecord(1, 10.0, 0.5, 2, 10), 0.010, o);
    EXPECT_TRUE(hundred.covered);
    EXPECT_NEAR(Value(hundred, "ppv_y"), 7.96, 0.03 * 7.96);
    const Assessment slow = AssessRecord(ToneRecord(1, 5.0, 0.5, 2, 25), 0.025, o);
    ASSERT_TRUE(slow.usable);
    EXPECT_FALSE(slow.covered);
    EXPECT_EQ(slow.level, VerdictLevel::None);
    EXPECT_TRUE(slow.verdict.empty());
    EXPECT_TRUE(Figure(slow, "ppv_y").value.has_value());
}

TEST(HighPass, TonesPassAndEdgesDoNotRing) {
    // A 10 Hz tone in a 1 s capture keeps its peak within 1.5 %; a constant
    // goes; a 0.25 Hz tone is cut to about (0.25)^2 of itself.
    std::vector<double> tone(256), slow(256);
    for (std::size_t i = 0; i < 256; ++i) {
        tone[i] = std::cos(2 * kPi * 10.0 * static_cast<double>(i) / kFs);
        slow[i] = std::sin(2 * kPi * 0.25 * static_cast<double>(i) / 64.0);
    }
    const auto out = HighPassZeroPhase(tone.data(), tone.size(), kFs);
    double peak = 0;
    for (double v : out) {
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_NEAR(peak, 1.0, 0.015);
    const std::vector<double> flat(100, 3.0);
    for (double v : HighPassZeroPhase(flat.data(), flat.size(), kFs)) {
        EXPECT_NEAR(v, 0.0, 1e-9);
    }
}

TEST(Profiles, GrmsOfBreakpoints) {
    TransportProfile flat{"flat", {{10, 0.01}, {100, 0.01}}};
    EXPECT_NEAR(std::sqrt(ProfileMeanSquare(flat, 0, 1e9)), 0.949, 0.0005);
    TransportProfile slope{"slope", {{10, 0.01}, {100, 0.001}}};
    EXPECT_NEAR(ProfileDensity(slope, 31.62), 0.00316, 0.000005);
    EXPECT_NEAR(std::sqrt(ProfileMeanSquare(slope, 0, 1e9)), 0.480, 0.0005);
    TransportProfile rising{"rising", {{10, 0.001}, {20, 0.004}, {100, 0.004}}};
    // 0.001 (f/10)^2 from 10 to 20: 0.001 x 10 x (8 - 1) / 3, then 0.004 x 80.
    EXPECT_NEAR(ProfileMeanSquare(rising, 0, 1e9), 0.07 / 3 + 0.32, 1e-12);
    EXPECT_NEAR(ProfileMeanSquare(rising, 20, 50), 0.12, 1e-12);
    EXPECT_EQ(ProfileDensity(rising, 5), 0.0);

    // Edge bins count by the part of their width inside the band.
    const std::vector<double> ones(11, 1.0);
    EXPECT_NEAR(BinnedMeanSquare(ones, 1.0, 2.25, 7.5), 5.25, 1e-12);
}

TEST(Profiles, CsvBreakpoints) {
    struct Case {
        const char* text;
        bool ok;
        std::size_t points;
    } cases[] = {
        {"frequency_hz,psd_g2_per_hz\n10,0.01\n100,0.01\n", true, 2},
        {"# a comment\n\n5, 0.002\r\n50,0.02\r\n200,0.001", true, 3},
        {"10,0.01\n", false, 0},
        {"10,0.01\n5,0.01\n", false, 0},
        {"10,0.01\n100,-1\n", false, 0},
        {"10,0.01\n100,abc\n", false, 0},
        {"10;0.01\n100;0.01\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TransportProfile p;
        std::string error;
        EXPECT_EQ(ParseProfileCsv(c.text, p, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(p.points.size(), c.points);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(Profiles, MeasuredGrmsOfTonesAndNoise) {
    AssessOptions o;
    o.standard = Standard::Profile;
    o.units = AccelerationUnit::G;
    o.profile = {"flat", {{10, 0.01}, {100, 0.01}}};
    // Tones of 0.5 g peak: 0.354 g RMS; on a bin and between bins.
    for (const double hz : {20.0, 33.5, 80.0}) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        const Assessment a =
            AssessRecord(ToneRecord(1, hz, 0.5 * kStandardGravity, 4), 1.0 / kFs, o);
        ASSERT_TRUE(a.usable) << a.refusal;
        EXPECT_NEAR(Value(a, "grms_y"), 0.5 / std::sqrt(2.0), 0.03 * 0.5 / std::sqrt(2.0));
        EXPECT_EQ(Figure(a, "axis").text, "Y");
        EXPECT_NEAR(Value(a, "profile_grms"), 0.949, 0.0005);
        EXPECT_EQ(a.level, VerdictLevel::Amber) << "a tone pokes through a flat profile";
    }

    // White noise of 0.3 g RMS over 0 to 128 Hz: 0.09 / 128 g²/Hz, over 10 to
    // 100 Hz a Grms of sqrt(0.09 x 90 / 128).
    std::mt19937 random(27);
    std::normal_distribution<double> normal(0.0, 300.0);
    MeasurementRecord r;
    const std::size_t n = 128 * 256;
    r.header.sampleCount = n;
    for (std::size_t i = 0; i < n; ++i) {
        const Reading reading{static_cast<std::int16_t>(4 * std::lround(normal(random) / 4)), 0,
                              1000};
        r.samples.push_back(SampleOfReading(reading));
        r.readings.push_back(reading);
    }
    const Assessment a = AssessRecord(r, 1.0 / kFs, o);
    ASSERT_TRUE(a.usable);
    const double expected = std::sqrt(0.09 * 90.0 / 128.0);
    EXPECT_NEAR(Value(a, "grms_x"), expected, 0.03 * expected);
    EXPECT_EQ(a.level, VerdictLevel::Green) << a.verdict;
    EXPECT_NEAR(Value(a, "ratio"), expected / 0.949, 0.03 * expected / 0.949);

    // A profile above the record's band is not covered.
    o.profile = {"high", {{200, 0.01}, {500, 0.01}}};
    const Assessment out = AssessRecord(r, 1.0 / kFs, o);
    EXPECT_FALSE(out.usable);
    EXPECT_NE(out.refusal.find("does not overlap"), std::string::npos);
}

TEST(Assessments, SegmentsAreCapturesOrGapFreeRuns) {
    AssessOptions o;
    o.standard = Standard::Structure;
    // Captures at the times the record holds: back to back, the bursts hold
    // the whole span; without times they are taken 2 s apart.
    MeasurementRecord timed = ToneRecord(2, 10.0, 0.5, 4);
    timed.captureStartsMs = {1000, 2000, 3000, 4000};
    const Assessment a = AssessRecord(timed, 1.0 / kFs, o);
    EXPECT_EQ(Value(a, "segments"), 4.0);
    auto note = [](const Assessment& x) {
        for (const std::string& n : x.notes) {
            if (n.find("The bursts hold") != std::string::npos) {
                return n;
            }
        }
        return std::string();
    };
    EXPECT_NE(note(a).find("4 s of the 4 s"), std::string::npos) << note(a);
    ASSERT_EQ(a.segments.size(), 4u);
    for (std::size_t g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(a.segments[g].startSeconds, static_cast<double>(g));
        EXPECT_NEAR(a.segments[g].ppvMmS[2], 7.96, 0.1 * 7.96);
        EXPECT_NEAR(a.segments[g].dominantHz[2], 10.0, 0.2);
        EXPECT_EQ(a.segments[g].dominantHz[0], 0.0) << "a still axis";
    }
    const Assessment untimed = AssessRecord(ToneRecord(2, 10.0, 0.5, 4), 1.0 / kFs, o);
    EXPECT_NE(note(untimed).find("4 s of the 7 s"), std::string::npos) << note(untimed);

    // A Motion Detection record: each gap-free run is read on its own, so the
    // jump between runs is no step in the velocity.
    MeasurementRecord motion = ToneRecord(0, 10.0, 0.5, 2, 10);
    motion.header.recordFlags = 0x01;
    for (std::size_t i = 0; i < motion.samples.size(); ++i) {
        motion.samplePositions.push_back(static_cast<std::int32_t>(i < 256 ? i : i + 1000));
    }
    const Assessment m = AssessRecord(motion, 0.010, o);
    ASSERT_TRUE(m.usable) << m.refusal;
    EXPECT_EQ(Value(m, "segments"), 2.0);
    EXPECT_NEAR(Value(m, "ppv_x"), 7.96, 0.03 * 7.96);

    // A run of one sample after the long ones: the weighting refuses, and says why.
    motion.samples.push_back(motion.samples.back());
    motion.readings.push_back(motion.readings.back());
    motion.samplePositions.push_back(motion.samplePositions.back() + 100);
    motion.header.sampleCount = static_cast<std::uint32_t>(motion.samples.size());
    o.standard = Standard::WholeBody;
    const Assessment single = AssessRecord(motion, 0.010, o);
    EXPECT_FALSE(single.usable);
    EXPECT_EQ(single.refusal, "The record holds a run of a single sample between its gaps: the "
                              "weighting needs every run to hold two samples or more.");
    MeasurementRecord one = ToneRecord(2, 10.0, 0.5, 1);
    one.samples.resize(1);
    one.readings.resize(1);
    one.header.sampleCount = 1;
    EXPECT_EQ(AssessRecord(one, 1.0 / kFs, o).refusal,
              "The record holds fewer than two samples to weight.");
}

TEST(Assessments, KeysAreTheSameForEveryRecord) {
    for (const Standard s :
         {Standard::WholeBody, Standard::Machine, Standard::Structure, Standard::Profile}) {
        SCOPED_TRACE(std::string(StandardName(s)));
        AssessOptions o;
        o.standard = s;
        o.profile = {"flat", {{10, 0.01}, {100, 0.01}}};
        const auto keys = AssessmentKeys(o);
        EXPECT_FALSE(keys.empty());
        const Assessment a = AssessRecord(ToneRecord(0, 20, 1.0, 2), 1.0 / kFs, o);
        ASSERT_EQ(a.figures.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(a.figures[i].key, keys[i]);
        }
        EXPECT_EQ(StandardFromName(StandardName(s)), s);
    }
}

} // namespace
} // namespace quiver
