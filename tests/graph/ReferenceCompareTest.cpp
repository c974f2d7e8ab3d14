// The fast drawing (coordinates replayed from the chain of transforms, extremes
// from the block index) must give the image of the straightforward per-point
// algorithm (full pixel tables, linear extreme search), pixel for pixel.
#include "support/GraphTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace quiver::test {
namespace {

using Act = std::function<void(CGraphModel&, std::vector<QImage>&)>;

void Drag(CGraphModel& m, QPoint a, QPoint b) {
    m.MousePress(a.x(), a.y());
    m.MouseMove((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    m.MouseMove(b.x(), b.y());
    m.MouseRelease(b.x(), b.y());
}

struct Scenario {
    const char* name;
    std::function<MeasurementRecord()> make;
    bool frequency;
    Act act;
    // Applied to the document after loading (for example a displayed sub-range).
    std::function<void(CQMDoc&)> prepare = nullptr;
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

void SubRange(CQMDoc& doc) {
    doc.mutableDisplay().firstIndex = 120;
    doc.mutableDisplay().lastIndex = 2900;
}

const QSize kSize(800, 600);

Act Nothing() {
    return [](CGraphModel&, std::vector<QImage>&) {};
}

Act Zoom(QPoint a, QPoint b) {
    return [a, b](CGraphModel& m, std::vector<QImage>& shots) {
        Drag(m, a, b);
        shots.push_back(PaintModel(m, kSize));
    };
}

Act ZoomTwiceAndResize() {
    return [](CGraphModel& m, std::vector<QImage>& shots) {
        Drag(m, {250, 240}, {600, 450});
        shots.push_back(PaintModel(m, kSize));
        Drag(m, {400, 300}, {300, 420});
        shots.push_back(PaintModel(m, kSize));
        shots.push_back(PaintModel(m, QSize(1013, 700)));
        shots.push_back(PaintModel(m, kSize));
    };
}

Act ZoomAndScroll() {
    return [](CGraphModel& m, std::vector<QImage>& shots) {
        Drag(m, {300, 250}, {420, 470});
        shots.push_back(PaintModel(m, kSize));
        for (ScrollAction a : {ScrollAction::LineRight, ScrollAction::LineRight,
                               ScrollAction::PageRight, ScrollAction::LineLeft}) {
            m.HScroll(a, 0, 0);
            shots.push_back(PaintModel(m, kSize));
        }
        m.HScroll(ScrollAction::Thumb, 7, 0);
        m.VScroll(ScrollAction::LineLeft, 0);
        shots.push_back(PaintModel(m, kSize));
        m.VScroll(ScrollAction::PageRight, 0);
        shots.push_back(PaintModel(m, kSize));
    };
}

MeasurementRecord Dense() {
    return MakeRecord(10000, Smooth);
}
MeasurementRecord Noisy50k() {
    return MakeRecord(50000, Noisy);
}
MeasurementRecord Sparse() {
    return MakeRecord(37, Noisy);
}
MeasurementRecord SignedZeros() {
    // Equal extremes everywhere, as -0.0 and 0.0: the first of equal must win.
    return MakeRecord(20000, [](int i) {
        const double z = (i % 3 == 0) ? -0.0 : 0.0;
        const double t = (i % 7 == 0) ? 0.5 : z;
        return Sample{z, t, (i / 13) % 2 ? 0.25 : -0.25, -t};
    });
}
MeasurementRecord Gaps() {
    std::vector<std::int32_t> pos;
    for (int i = 0, p = 0; i < 300; ++i) {
        p += (i % 17 == 5) ? 4 : 1;
        pos.push_back(p - 1);
    }
    return MakeMotionRecord(pos);
}
MeasurementRecord Spectral() {
    MeasurementRecord r = MakeRecord(512, [](int i) {
        const double t = i / 256.0;
        auto q = [](double v) { return std::trunc(v * 100) / 100; };
        return Sample{q(std::sin(2 * M_PI * 10 * t)), q(0.5 * std::sin(2 * M_PI * 30 * t)),
                      q(0.2 * std::cos(2 * M_PI * 3 * t)), 0.0};
    });
    r.header.rateCode = 0;
    return r;
}

class ReferenceCompare : public ::testing::TestWithParam<Scenario> {};

TEST_P(ReferenceCompare, FastImageEqualsPerPointImage) {
    const Scenario& s = GetParam();
    CQMDoc doc;
    doc.ReplaceRecord(s.make());
    if (s.frequency) {
        doc.mutableDisplay().frequencyView = true;
        doc.Refresh();
    }
    if (s.prepare) {
        s.prepare(doc);
    }
    std::vector<QImage> shots[2];
    for (int k = 0; k < 2; ++k) {
        CGraphModel m(doc.record(), doc.display());
        if (k == 1) {
            m.SetTables(std::make_unique<ReferencePixelTables>());
        }
        RecordingHost host;
        m.SetHost(&host);
        shots[k].push_back(PaintModel(m, kSize));
        m.ResetZoom();
        shots[k].push_back(PaintModel(m, kSize));
        s.act(m, shots[k]);
    }
    ASSERT_EQ(shots[0].size(), shots[1].size());
    for (std::size_t n = 0; n < shots[0].size(); ++n) {
        const QImage& a = shots[0][n];
        const QImage& b = shots[1][n];
        ASSERT_EQ(a.size(), b.size());
        int diffs = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    if (diffs++ == 0) {
                        first = QPoint(x, y);
                    }
                }
            }
        }
        EXPECT_EQ(diffs, 0) << s.name << " image " << n << " first difference at " << first.x()
                            << "," << first.y();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, ReferenceCompare,
    ::testing::Values(Scenario{"dense", Dense, false, Nothing()},
                      Scenario{"dense_zoomed", Dense, false, Zoom({300, 250}, {500, 400})},
                      Scenario{"noisy_ties", Noisy50k, false, Nothing()},
                      Scenario{"noisy_zoomed_twice", Noisy50k, false, ZoomTwiceAndResize()},
                      Scenario{"noisy_scrolled", Noisy50k, false, ZoomAndScroll()},
                      Scenario{"sparse", Sparse, false, ZoomAndScroll()},
                      Scenario{"signed_zeros", SignedZeros, false, Nothing()},
                      Scenario{"motion_gaps", Gaps, false, ZoomTwiceAndResize()},
                      Scenario{"spectral", Spectral, true, Zoom({200, 300}, {420, 480})},
                      Scenario{"sub_range", Noisy50k, false, ZoomAndScroll(), SubRange},
                      Scenario{"motion_sub_range", Gaps, false, ZoomAndScroll(),
                               [](CQMDoc& d) {
                                   d.mutableDisplay().firstIndex = 40;
                                   d.mutableDisplay().lastIndex = 250;
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// A live reading draws each new piece into the existing image; both tables
// must leave the same image after every append, window growth included.
TEST(ReferenceCompareLive, AppendsLeaveTheSameImage) {
    CQMDoc doc;
    MeasurementRecord r = MakeRecord(1, Noisy);
    r.isRealTime = 1;
    doc.ReplaceRecord(r);
    CGraphModel fast(doc.record(), doc.display());
    CGraphModel ref(doc.record(), doc.display());
    ref.SetTables(std::make_unique<ReferencePixelTables>());
    RecordingHost h1, h2;
    fast.SetHost(&h1);
    ref.SetHost(&h2);
    for (CGraphModel* m : {&fast, &ref}) {
        m->StartLiveWindow();
        PaintModel(*m, kSize);
    }
    for (int i = 1; i < 260; ++i) {
        doc.mutableRecord().samples.push_back(Noisy(i));
        doc.mutableDisplay().shownCount = i + 1;
        doc.mutableDisplay().lastIndex = i + 1;
        for (CGraphModel* m : {&fast, &ref}) {
            RecordingHost& h = m == &fast ? h1 : h2;
            h.invalidations.clear();
            m->OnRecordGrew();
            m->AppendLivePoint();
            if (h.AnyRerender()) {
                PaintModel(*m, kSize);
            }
        }
        ASSERT_EQ(fast.buffer(), ref.buffer()) << "after sample " << i;
    }
}

} // namespace
} // namespace quiver::test
