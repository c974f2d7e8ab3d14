// What the time- and frequency-domain plots draw, read back from the image.
#include "support/GraphTestSupport.h"

#include "base/Colors.h"
#include "document/Summary.h"
#include "graph/GraphPainter.h"
#include "graph/Pixel.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace quiver::test {
namespace {

const QSize kSize(800, 600);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);

struct Fixture {
    CQMDoc doc;
    Settings settings;
    std::unique_ptr<CGraphModel> model;
    RecordingHost host;

    explicit Fixture(MeasurementRecord r, bool frequency = false) {
        doc.ReplaceRecord(std::move(r));
        if (frequency) {
            doc.mutableDisplay().frequencyView = true;
            doc.Refresh();
        }
        model = std::make_unique<CGraphModel>(doc.record(), doc.display(), settings);
        model->SetHost(&host);
    }
    void OnlyX() {
        ViewOptions o;
        o.showY = o.showZ = o.showVectorSum = 0;
        model->SetViewOptions(o);
    }
    QImage Paint() { return PaintModel(*model, kSize); }
    // The toolbar's range buttons, as the view runs them.
    bool UseConfiguredRange() {
        const bool changed = doc.UseConfiguredRange(settings.axisLow, settings.axisHigh);
        if (changed) {
            model->RangeChanged();
        }
        return changed;
    }
    bool UseAutomaticRange() {
        const bool changed = doc.UseAutomaticRange();
        if (changed) {
            model->RangeChanged();
        }
        return changed;
    }
    PlotRect plot() const { return model->state().plot(); }
};

TEST(Plot, ConfiguredDefaultRangeLabelsFromBottomToTop) {
    Fixture f(MakeRecord(50, Smooth));
    EXPECT_TRUE(f.UseConfiguredRange());
    EXPECT_FALSE(f.UseConfiguredRange()); // already in use: nothing
    f.Paint();
    const char* want[11] = {"-20.000", "-16.000", "-12.000", "-8.000", "-4.000", "0.000",
                            "4.000",   "8.000",   "12.000",  "16.000", "20.000"};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(f.model->lastFrame().yLabels[static_cast<std::size_t>(i)], want[i]);
    }
    EXPECT_TRUE(f.UseAutomaticRange());
    EXPECT_FALSE(f.UseAutomaticRange()); // the second press does nothing
}

TEST(Plot, ColourIndexFourteenDrawsBlack) {
    Fixture f(MakeRecord(50, Smooth));
    ColorSettings c;
    c.index[kColorBackground] = 12; // white plot
    c.index[kColorX] = 14;
    f.model->SetColors(c);
    f.OnlyX();
    const QImage img = f.Paint();
    const PlotRect p = f.plot();
    const QRect inside(p.left, p.top + 1, p.right - p.left, p.bottom - p.top - 2);
    EXPECT_GT(CountColor(img, inside, qRgb(0, 0, 0)), 100) << "channel X drawn in black";
    c.index[kColorBackground] = 14;
    f.model->SetColors(c);
    const QImage dark = f.Paint();
    EXPECT_EQ(dark.pixel(p.left + 3, p.top + 3) & 0xffffff, 0u);
}

TEST(Plot, TenThousandPointsDecimateInBucketsOfSixteenThroughTheExtremes) {
    // Flat but for one spike: decimation must still reach it.
    Fixture f(MakeRecord(10000, [](int i) {
        return Sample{i == 5003 ? 5.0 : 0.0, 0.0, 0.0, 0.0};
    }));
    f.OnlyX();
    const QImage img = f.Paint();
    EXPECT_EQ(Pix(1 / f.model->state().scale.savedStep), 16);
    const PlotRect p = f.plot();
    const int spikeY = Pix(f.model->tables().Y(5003, 0, 0));
    EXPECT_LT(spikeY, Pix(f.model->tables().Y(0, 0, 0)) - 50);
    EXPECT_GT(CountColor(img, QRect(p.left, spikeY, p.right - p.left, 1), kRed), 0);
}

TEST(Plot, MarksAreCirclesBelowFivePointsPerPixelAndSinglePixelsAbove) {
    struct Case {
        int points;
        bool circles;
    } cases[] = {{4 * 590 + 1, true}, {5 * 590 + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        Fixture f(MakeRecord(c.points, [](int) { return Sample{0.0, 0.0, 0.0, 0.0}; }));
        f.OnlyX();
        const QImage img = f.Paint();
        const PlotRect p = f.plot();
        const int y = Pix(f.model->tables().Y(0, 0, 0));
        const int above = CountColor(img, QRect(p.left + 5, y - 2, p.right - p.left - 10, 1), kRed);
        EXPECT_EQ(above > 0, c.circles) << c.points << " points";
        EXPECT_GT(CountColor(img, QRect(p.left + 5, y, p.right - p.left - 10, 1), kRed), 500);
    }
}

TEST(Plot, MotionDetectionGapsStayOpen) {
    Fixture f(MakeMotionRecord({0, 1, 2, 5, 6}));
    for (auto& s : f.doc.mutableRecord().samples) {
        s.x = 0.0;
    }
    f.doc.Refresh();
    f.model->OnNewRecord();
    f.OnlyX();
    const QImage img = f.Paint();
    const PlotRect p = f.plot();
    const double step = f.model->state().scale.xStep;
    EXPECT_DOUBLE_EQ(step, 590.0 / 5);
    const int y = Pix(f.model->tables().Y(0, 0, 0));
    auto red = [&](int q0, int q1) {
        return CountColor(img, QRect(Pix(p.left + q0 * step) + 4, y, Pix((q1 - q0) * step) - 8, 1),
                          kRed);
    };
    EXPECT_GT(red(0, 1), 50);
    EXPECT_GT(red(1, 2), 50);
    EXPECT_EQ(red(2, 5), 0) << "no piece across the gap from 2 to 5";
}

// A tick of a Motion Detection record stands for a position, not a point: its
// label must read as the label of a point recorded at that position would.
TEST(Plot, MotionTickLabelsReadLikeTheLabelsOfThePoints) {
    MeasurementRecord r = MakeMotionRecord({0, 1, 2, 5, 6, 13});
    r.header.rateCode = 250 << 2; // 250 ms
    Fixture f(std::move(r));
    const MeasurementRecord& rec = f.doc.record();
    for (std::size_t i = 0; i < rec.samplePositions.size(); ++i) {
        EXPECT_EQ(f.model->PositionLabel(rec.samplePositions[i]),
                  SampleTimeLabel(rec, f.doc.display(), static_cast<std::int64_t>(i)))
            << "position " << rec.samplePositions[i];
    }
}

TEST(Plot, PieceFromAboveToBelowThePlotIsDrawnAndCut) {
    Fixture f(MakeRecord(3, [](int i) {
        const double v[3] = {30.0, -30.0, 0.0};
        return Sample{v[i], 0.0, 0.0, 0.0};
    }));
    f.OnlyX();
    f.UseConfiguredRange();
    const QImage img = f.Paint();
    const PlotRect p = f.plot();
    // The piece from point 0 to 1 spans the first half of the plot.
    EXPECT_GT(CountColor(img,
                         QRect(p.left, p.top + 1, (p.right - p.left) / 2, p.bottom - p.top - 1),
                         kRed),
              20);
    // Cut by the margins: nothing red above or below the plot.
    EXPECT_EQ(CountColor(img, QRect(p.left, p.top - 30, p.right - p.left, 25), kRed), 0);
    EXPECT_EQ(CountColor(img, QRect(p.left, p.bottom + 1, p.right - p.left, 30), kRed), 0);
}

// The start time of a one-point record is not a tick label: it stays while the
// "Vertical Axis" option hides the ticks and their labels.
TEST(Plot, SinglePointRecordShowsStartTimeWithoutTicksWhateverTheVerticalAxis) {
    for (const std::uint8_t verticalAxis : {1, 0}) {
        Fixture f(MakeRecord(1, Smooth));
        ViewOptions o;
        o.verticalAxis = verticalAxis;
        f.model->SetViewOptions(o);
        const QImage img = f.Paint();
        const PlotRect p = f.plot();
        EXPECT_GT(CountColor(img, QRect(p.left - 23, p.bottom + 5, 45, 24), qRgb(0, 0, 0)), 10)
            << "vertical axis " << int(verticalAxis);
        EXPECT_EQ(CountColor(img, QRect(p.left, p.bottom + 1, p.right - p.left + 1, 5), kBlue), 0)
            << "vertical axis " << int(verticalAxis);
    }
}

// A one-point record (a one-sample document, a Motion Detection record of one
// point) has no piece to draw: each shown channel draws the point's mark, a
// small filled circle at the point's x, and nothing else of its colour.
TEST(Plot, SinglePointRecordDrawsTheMarkOfEachChannel) {
    const auto sample = [](int) { return Sample{-1.0, 0.5, 1.5, 2.5}; };
    MeasurementRecord motion = MakeRecord(1, sample);
    motion.header.recordFlags = 1;
    motion.samplePositions = {0};
    struct Case {
        const char* what;
        MeasurementRecord record;
    } cases[] = {{"one sample", MakeRecord(1, sample)}, {"motion", std::move(motion)}};
    for (Case& c : cases) {
        Fixture f(std::move(c.record));
        const QImage img = f.Paint();
        const PlotRect p = f.plot();
        const QRect plotArea(p.left - 3, p.top, p.right - p.left + 7, p.bottom - p.top + 1);
        const int x = f.model->lastFrame().map.motion ? f.model->lastFrame().map.MotionX(0)
                                                      : f.model->PointX(1, false);
        for (int ch = 0; ch < 4; ++ch) {
            const QRgb color =
                ColorOf(f.settings.colors.index[static_cast<std::size_t>(kColorX + ch)]);
            const int all = CountColor(img, plotArea, color);
            EXPECT_GE(all, 8) << c.what << " channel " << ch;
            EXPECT_EQ(CountColor(img, QRect(x - 2, p.top, 5, p.bottom - p.top + 1), color), all)
                << c.what << " channel " << ch;
        }
    }
}

TEST(Plot, TickLabelEveryIsTheSmallestCountThatLeavesSixPixels) {
    struct Case {
        double spacing;
        int widest;
        int want;
    } cases[] = {
        {73.75, 84, 2}, {45.0, 84, 2}, {44.9, 84, 3}, {90.0, 84, 1},
        {10.0, 84, 9},  {0.0, 84, 1},  {-5.0, 84, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        EXPECT_EQ(TickLabelEvery(c.spacing, c.widest), c.want) << c.spacing << " " << c.widest;
    }
}

// Millisecond labels at 800 pixels would overlap ("750r09:30:07"): every m-th
// tick keeps its time and date, the others keep only their tick line, and no
// two drawn labels touch. Read back from the picture: the runs of black columns
// in each label row are whole labels, one per labelled tick.
TEST(Plot, CrowdedTimeLabelsAreThinnedToEveryMthTick) {
    MeasurementRecord r = MakeRecord(1000, Smooth);
    r.header.rateCode = 250 << 2; // 250 ms
    Fixture f(std::move(r));
    const QImage img = f.Paint();
    const PlotRect p = f.plot();
    const AxisTicks& t = f.model->lastFrame().ticks;
    const QFontMetrics fm(LabelFont());
    int widest = 0;
    for (const AxisTick& tick : t.ticks) {
        widest = std::max({widest, fm.horizontalAdvance(QString::fromStdString(tick.upper)),
                           fm.horizontalAdvance(QString::fromStdString(tick.lower))});
    }
    const int every = TickLabelEvery(t.spacing, widest);
    ASSERT_GT(every, 1) << "the record must crowd its labels";
    const int drawn = (static_cast<int>(t.ticks.size()) + every - 1) / every;
    for (const int top : {p.bottom + 5, p.bottom + 17}) {
        std::vector<std::pair<int, int>> runs; // black columns, gaps under 6 joined
        // From the left end of the first label to the frame's right edge.
        for (int x = p.left - widest / 2 - 10; x < f.model->layout().frameRight; ++x) {
            bool black = false;
            for (int y = top; y < top + 12 && !black; ++y) {
                black = img.pixel(x, y) == qRgb(0, 0, 0);
            }
            if (!black) {
                continue;
            }
            if (!runs.empty() && x - runs.back().second <= 6) {
                runs.back().second = x;
            } else {
                runs.emplace_back(x, x);
            }
        }
        EXPECT_EQ(static_cast<int>(runs.size()), drawn) << "row " << top;
        for (const auto& [from, to] : runs) {
            EXPECT_LE(to - from + 1, widest) << "row " << top << " at " << from;
        }
    }
    // Every tick line is still drawn.
    int lines = 0;
    for (int x = p.left; x <= p.right; ++x) {
        lines += CountColor(img, QRect(x, p.bottom + 1, 1, 4), kBlue) > 0 ? 1 : 0;
    }
    EXPECT_EQ(lines, static_cast<int>(t.ticks.size()));
}

TEST(Plot, VerticalAxisOffDrawsNoTicksButKeepsValueLabels) {
    Fixture on(MakeRecord(200, Smooth));
    Fixture off(MakeRecord(200, Smooth));
    ViewOptions o;
    o.verticalAxis = 0;
    off.model->SetViewOptions(o);
    const QImage a = on.Paint();
    const QImage b = off.Paint();
    const PlotRect p = on.plot();
    const QRect ticks(p.left, p.bottom + 1, p.right - p.left + 1, 5);
    EXPECT_GT(CountColor(a, ticks, kBlue), 0);
    EXPECT_EQ(CountColor(b, ticks, kBlue), 0);
    const QRect timeLabels(p.left - 40, p.bottom + 5, p.right - p.left + 80, 26);
    EXPECT_EQ(CountColor(b, timeLabels, qRgb(0, 0, 0)), 0);
    const QRect valueLabels(20, p.top - 8, 85, p.bottom - p.top + 16);
    EXPECT_EQ(CountColor(a, valueLabels, qRgb(0, 0, 0)), CountColor(b, valueLabels, qRgb(0, 0, 0)));
}

TEST(Plot, VerticalAxisOffHidesTheFrequencyCaptionToo) {
    MeasurementRecord r = MakeRecord(512, Smooth);
    r.header.rateCode = 0;
    Fixture f(std::move(r), true);
    ViewOptions o;
    o.verticalAxis = 0;
    f.model->SetViewOptions(o);
    const QImage img = f.Paint();
    const PlotRect p = f.plot();
    EXPECT_EQ(
        CountColor(img, QRect(p.left - 20, p.bottom + 5, p.right - p.left + 40, 28), qRgb(0, 0, 0)),
        0);
}

TEST(Plot, AllChannelsOffDrawsNoData) {
    Fixture f(MakeRecord(200, Noisy));
    ViewOptions o;
    o.showX = o.showY = o.showZ = o.showVectorSum = 0;
    f.model->SetViewOptions(o);
    const QImage img = f.Paint();
    const PlotRect p = f.plot();
    const QRect inside(p.left, p.top, p.right - p.left, p.bottom - p.top);
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(CountColor(img, inside, ColorOf(f.model->colors().index[1 + ch])), 0) << ch;
    }
}

// Only the value 1 counts as on for a channel; any non-zero value for the axis.
TEST(Plot, OnlyOneSwitchesAChannelOn) {
    Fixture f(MakeRecord(200, Smooth));
    ViewOptions o;
    o.showY = o.showZ = o.showVectorSum = 0;
    o.showX = 2;
    f.model->SetViewOptions(o);
    const QImage img = f.Paint();
    const PlotRect p = f.plot();
    EXPECT_EQ(CountColor(img, QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), kRed), 0);
}

// The horizontal grid, like a channel, is on only at 1; the vertical axis at
// any non-zero value (a settings file may hold 2).
TEST(Plot, GridOptionValuesOtherThanOne) {
    struct Case {
        std::uint8_t horizontal, vertical;
        bool rows, ticks;
    } cases[] = {{1, 1, true, true}, {2, 1, false, true}, {0, 2, false, true}, {1, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - std::data(cases)));
        Fixture f(MakeRecord(200, Smooth));
        ViewOptions o;
        o.showX = o.showY = o.showZ = o.showVectorSum = 0;
        o.horizontalAxis = c.horizontal;
        o.verticalAxis = c.vertical;
        f.model->SetViewOptions(o);
        const QImage img = f.Paint();
        const PlotRect p = f.plot();
        // Row 5 of the grid, clear of the value ticks and the vertical grid.
        const int y = Pix((p.bottom - p.top) / 10.0 * 5 + p.top);
        const QRect row(p.left + 3, y, 20, 1);
        const QRect ticks(p.left, p.bottom + 1, p.right - p.left + 1, 5);
        EXPECT_EQ(CountColor(img, row, kBlue) > 0, c.rows) << int(c.horizontal);
        EXPECT_EQ(CountColor(img, ticks, kBlue) > 0, c.ticks) << int(c.vertical);
    }
}

TEST(Plot, PeakLabelIsLiftedToTwentyAboveTheBottom) {
    MeasurementRecord r = MakeRecord(512, [](int i) {
        return Sample{0.0, std::trunc(100 * std::sin(2 * M_PI * 10 * i / 256.0)) / 100, 0.0, 0.0};
    });
    r.header.rateCode = 0;
    Fixture f(std::move(r), true);
    ASSERT_EQ(f.doc.display().peakIndex, 10);
    ASSERT_EQ(f.doc.display().peakChannel, 1);
    // The peak just inside the bottom of the plot, everything else below it:
    // the label is drawn at K - 20 instead of at the peak.
    const double peak = f.doc.display().spectrum[10][1];
    f.settings.axisLow = peak - 1.0;
    f.settings.axisHigh = peak + 99.0;
    f.UseConfiguredRange();
    const QImage img = f.Paint();
    const PlotRect p = f.plot();
    const QRgb grey = ColorOf(f.model->colors().index[kColorY]);
    const int x = f.model->PointX(11, false); // relative point of bin 10
    EXPECT_GT(CountColor(img, QRect(x, p.bottom - 20, 70, 14), grey), 10);
    EXPECT_EQ(CountColor(img, QRect(p.left, p.top, p.right - p.left, p.bottom - 21 - p.top), grey),
              0);
    // The frequency caption sits under the axis.
    EXPECT_GT(CountColor(img, QRect(p.left + (p.right - p.left) / 2 - 33, p.bottom + 19, 80, 14),
                         qRgb(0, 0, 0)),
              10);
}

TEST(Plot, FrequencyGraphNeverDrawsTheVectorSum) {
    MeasurementRecord r = MakeRecord(512, Smooth);
    r.header.rateCode = 0;
    Fixture f(std::move(r), true);
    ColorSettings c;
    c.index[kColorVectorSum] = 4; // magenta, used by nothing else
    f.model->SetColors(c);
    const QImage img = f.Paint();
    const PlotRect p = f.plot();
    EXPECT_EQ(CountColor(img, QRect(p.left, p.top, p.right - p.left, p.bottom - p.top),
                         qRgb(255, 0, 255)),
              0);
}

// Regression: a Motion Detection record whose last position is 1 gives an
// infinite step, and a plot without width a zero one; turning those into
// pixels must saturate instead of overflowing (caught under UBSan).
TEST(Plot, InfiniteAndZeroStepsDoNotOverflowPixels) {
    Fixture md(MakeMotionRecord({0, 1}));
    md.Paint();
    EXPECT_TRUE(std::isinf(md.model->state().scale.xStep));
    Fixture narrow(MakeRecord(500, Noisy));
    narrow.model->buffer() = QImage(210, 400, QImage::Format_RGB32);
    narrow.model->Paint(narrow.model->buffer(), false);
    EXPECT_EQ(narrow.model->state().scale.xStep, 0.0);
}

TEST(Plot, LiveWindowGrowsAtPointHundredAndOneAndRepaints) {
    MeasurementRecord r = MakeRecord(1, Smooth);
    r.isRealTime = 1;
    Fixture f(std::move(r));
    f.model->StartLiveWindow();
    f.Paint();
    for (int i = 1; i <= 100; ++i) {
        f.doc.mutableRecord().samples.push_back(Smooth(i));
        f.doc.mutableDisplay().shownCount = f.doc.mutableDisplay().lastIndex = i + 1;
        f.host.invalidations.clear();
        f.model->OnRecordGrew();
        f.model->AppendLivePoint();
        if (i < 100) {
            EXPECT_EQ(f.model->state().live.index, 0) << i;
        }
        if (i >= 3 && i < 100) {
            // A piece that stays inside the plot is drawn without a repaint.
            EXPECT_FALSE(f.host.AnyRerender()) << i;
        }
    }
    const auto& st = f.model->state();
    EXPECT_EQ(st.live.index, 1);
    EXPECT_TRUE(st.live.sizes[1] == 109 || st.live.sizes[1] == 108) << st.live.sizes[1];
    EXPECT_TRUE(f.host.AnyRerender()) << "the grown window repaints the frame";
    EXPECT_FALSE(st.live.grown);
}

TEST(Plot, ZoomedLiveReadingScrollsOnePointPerSampleUnlessTheVerticalBarMoved) {
    MeasurementRecord r = MakeRecord(1, Smooth);
    r.isRealTime = 1;
    Fixture f(std::move(r));
    f.model->StartLiveWindow();
    f.Paint();
    auto append = [&] {
        const int n = f.doc.display().shownCount;
        f.doc.mutableRecord().samples.push_back(Smooth(n));
        f.doc.mutableDisplay().shownCount = f.doc.mutableDisplay().lastIndex = n + 1;
        f.host.invalidations.clear();
        f.model->OnRecordGrew();
        f.model->AppendLivePoint();
    };
    while (f.doc.display().shownCount < 50) {
        append();
    }
    f.Paint();
    const PlotRect p = f.plot();
    // Zoom into the left part: the newest points now lie right of the plot.
    f.model->MousePress(p.left, p.top + 10);
    f.model->MouseMove(p.left + 170, p.bottom - 10);
    f.model->MouseRelease(p.left + 170, p.bottom - 10);
    ASSERT_TRUE(f.model->state().zoom.zoomed);
    f.Paint();
    const auto& st = f.model->state();
    struct Step {
        bool verticalScrolled;
        int shift;
    } steps[] = {{false, -1}, {false, -2}, {true, -2}, {false, -3}};
    for (const Step& s : steps) {
        if (s.verticalScrolled) {
            f.model->VScroll(ScrollAction::LineLeft, 0);
        }
        append();
        EXPECT_EQ(st.scroll.shift, s.shift);
        EXPECT_EQ(st.scroll.horizontalPos, st.scroll.anchor - st.scroll.shift + 1);
        EXPECT_FALSE(st.scroll.verticalUsed) << "the mark is consumed by the append";
        EXPECT_TRUE(f.host.AnyRerender()) << "a zoomed view repaints";
        f.Paint();
    }
}

} // namespace
} // namespace quiver::test
