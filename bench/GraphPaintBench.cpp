// Paints of the graph at 1920 x 1080: the cost follows the pixels, not the
// samples. Smooth and noisy records of 10,000 and 2,750,000 samples, a zoomed
// paint, a live append, the decimated polylines drawn alone (the floor a
// paint is compared with), and the memory held per sample with the graph shown.
#include "document/QMDoc.h"
#include "graph/GraphModel.h"
#include "graph/Pixel.h"
#include "ui/graph/QMView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <map>
#include <memory>

namespace quiver {
namespace {

const QSize kSize(1920, 1080);

double Hundredths(double v) {
    return std::trunc(v * 100) / 100;
}

Sample SmoothSample(std::int64_t i) {
    const double t = static_cast<double>(i) * 1e-5;
    return {Hundredths(2 * std::sin(t)), Hundredths(std::cos(3 * t)),
            Hundredths(1 + 0.5 * std::sin(7 * t)), 2.0};
}

Sample NoisySample(std::int64_t i) {
    std::uint64_t s = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull;
    auto next = [&s] {
        s ^= s >> 29;
        s *= 0xBF58476D1CE4E5B9ull;
        s ^= s >> 32;
        return static_cast<int>(s % 801) - 400;
    };
    const double x = next() / 100.0, y = next() / 100.0, z = next() / 100.0;
    return {x, y, z, Hundredths(std::sqrt(x * x + y * y + z * z))};
}

MeasurementRecord MakeRecord(std::int64_t n, bool noisy) {
    MeasurementRecord r;
    r.header.sampleCount = static_cast<std::uint32_t>(n);
    r.header.rateCode = (1u << 2) | 0u; // 1 ms
    r.header.startYear = 2026;
    r.header.startMonth = 3;
    r.header.startDay = 5;
    r.samples.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        r.samples.push_back(noisy ? NoisySample(i) : SmoothSample(i));
    }
    return r;
}

CQMDoc& DocumentWith(std::int64_t n, bool noisy) {
    static std::map<std::pair<std::int64_t, bool>, std::unique_ptr<CQMDoc>> docs;
    auto& doc = docs[{n, noisy}];
    if (!doc) {
        doc = std::make_unique<CQMDoc>();
        doc->ReplaceRecord(MakeRecord(n, noisy));
    }
    return *doc;
}

struct NullHost : IGraphHost {
    void Invalidate(const QRect&, bool) override {}
    void StartTimer(GraphTimer) override {}
    void StopTimer(GraphTimer) override {}
};

void PaintOnce(CGraphModel& model) {
    model.Paint(model.buffer(), false);
    benchmark::DoNotOptimize(model.buffer().constBits());
}

std::unique_ptr<CGraphModel> ShownModel(CQMDoc& doc, NullHost& host) {
    auto model = std::make_unique<CGraphModel>(doc.record(), doc.display());
    model->SetHost(&host);
    model->buffer() = QImage(kSize, QImage::Format_RGB32);
    model->buffer().fill(Qt::black);
    PaintOnce(*model);
    model->ResetZoom();
    PaintOnce(*model);
    return model;
}

void BM_PaintFullView(benchmark::State& state) {
    CQMDoc& doc = DocumentWith(state.range(0), state.range(1) != 0);
    NullHost host;
    auto model = ShownModel(doc, host);
    for (auto _ : state) {
        PaintOnce(*model);
    }
}
// The window's start on a loaded document: from creating and showing the
// 1920 x 1080 view to the end of the paint after its deferred zoom reset, the
// final picture. Timed in-process, timers and event delivery included.
void BM_WindowStartToFinalPicture(benchmark::State& state) {
    CQMDoc& doc = DocumentWith(state.range(0), true);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Settings settings;
        CQMView view(doc, settings);
        bool resetDone = false;
        QObject::connect(&view.timer(GraphTimer::FirstZoomReset), &QTimer::timeout,
                         [&resetDone] { resetDone = true; });
        view.resize(kSize);
        view.show();
        while (!resetDone) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (!view.model().state().readout.enabled) {
            state.SkipWithError("the readout is not enabled");
        }
    }
}
BENCHMARK(BM_WindowStartToFinalPicture)
    ->Arg(10000)
    ->Arg(2750000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PaintFullView)
    ->ArgsProduct({{10000, 2750000}, {0, 1}})
    ->ArgNames({"samples", "noisy"})
    ->Unit(benchmark::kMillisecond);

// The pieces a full-view paint draws for the decimated record, collected once
// and then drawn alone with the same pens: the floor of any paint.
void BM_DecimatedPolylinesAlone(benchmark::State& state) {
    CQMDoc& doc = DocumentWith(state.range(0), true);
    NullHost host;
    auto model = ShownModel(doc, host);
    const GraphState& st = model->state();
    const int per = Pix(1 / st.scale.savedStep);
    const int start = std::max(st.visible.first, 1);
    const int end = std::min(doc.display().lastIndex - doc.display().firstIndex, st.visible.last);
    const int count = (end - start + 1) / per;
    struct Piece {
        QLine line;
        QRgb color;
    };
    std::vector<Piece> pieces;
    for (int ch = 0; ch < 4; ++ch) {
        const QRgb color = ColorOf(model->colors().index[static_cast<std::size_t>(1 + ch)]);
        int prev = start;
        auto at = [&](int rel) {
            return QPoint(model->PointX(rel, true), Pix(model->tables().Y(rel - 1, ch, 0)));
        };
        for (int k = 0; k < count; ++k) {
            const int e = (k + 1) * per + start - 1;
            std::int64_t iMin = 0, iMax = 0;
            model->tables().Extremes(ch, prev, e - 2, iMin, iMax);
            const int rMin = static_cast<int>(iMin + 1), rMax = static_cast<int>(iMax + 1);
            pieces.push_back({QLine(at(prev), at(rMin)), color});
            pieces.push_back({QLine(at(rMin), at(rMax)), color});
            pieces.push_back({QLine(at(rMax), at(e)), color});
            prev = e;
        }
    }
    QImage image(kSize, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        QRgb pen = 0;
        bool penSet = false;
        for (const Piece& piece : pieces) {
            if (!penSet || pen != piece.color) {
                p.setPen(QPen(QColor(piece.color), 1));
                pen = piece.color;
                penSet = true;
            }
            p.drawLine(piece.line);
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["pieces"] = static_cast<double>(pieces.size());
}
BENCHMARK(BM_DecimatedPolylinesAlone)->Arg(2750000)->Unit(benchmark::kMillisecond);

// A paint zoomed into the middle hundredth of the record's width (then a line
// step right at every paint).
void BM_PaintZoomed(benchmark::State& state) {
    CQMDoc& doc = DocumentWith(state.range(0), state.range(1) != 0);
    NullHost host;
    auto model = ShownModel(doc, host);
    const PlotRect p = model->state().plot();
    const int mid = (p.left + p.right) / 2;
    const int w = std::max(6, (p.right - p.left) / 100);
    model->MousePress(mid, p.top + 10);
    model->MouseMove(mid + w, p.bottom - 10);
    model->MouseRelease(mid + w, p.bottom - 10);
    PaintOnce(*model);
    for (auto _ : state) {
        model->HScroll(ScrollAction::LineRight, 0, 0);
        PaintOnce(*model);
    }
}
BENCHMARK(BM_PaintZoomed)
    ->ArgsProduct({{10000, 2750000}, {1}})
    ->ArgNames({"samples", "noisy"})
    ->Unit(benchmark::kMillisecond);

// The drag over the middle half of the plot (both ways) that zooms the full view.
void DragOverMiddleHalf(CGraphModel& model) {
    const PlotRect r = model.state().plot();
    const int w = r.right - r.left, h = r.bottom - r.top;
    model.MousePress(r.left + w / 4, r.top + h / 4);
    model.MouseMove(r.left + w / 2, r.top + h / 2);
    model.MouseMove(r.left + 3 * w / 4, r.top + 3 * h / 4);
    model.MouseRelease(r.left + 3 * w / 4, r.top + 3 * h / 4);
}

// The three operations of a shown graph, each to its finished picture, on the
// same 1920 x 1080 image for a smooth and a noisy record: the zoom is the drag
// over the middle half of the full view and its paint (the view is reset to
// the full view, untimed, before each), the scroll one line step of that zoom
// and its paint (right and left in turn, so that it never reaches an end).
void BM_FullViewPaint(benchmark::State& state) {
    BM_PaintFullView(state);
}

void BM_ZoomMiddleHalf(benchmark::State& state) {
    CQMDoc& doc = DocumentWith(state.range(0), state.range(1) != 0);
    NullHost host;
    auto model = ShownModel(doc, host);
    for (auto _ : state) {
        state.PauseTiming();
        model->ResetZoom();
        PaintOnce(*model);
        state.ResumeTiming();
        DragOverMiddleHalf(*model);
        PaintOnce(*model);
    }
}

void BM_ScrollLineStep(benchmark::State& state) {
    CQMDoc& doc = DocumentWith(state.range(0), state.range(1) != 0);
    NullHost host;
    auto model = ShownModel(doc, host);
    DragOverMiddleHalf(*model);
    PaintOnce(*model);
    bool right = true;
    for (auto _ : state) {
        model->HScroll(right ? ScrollAction::LineRight : ScrollAction::LineLeft, 0, 0);
        PaintOnce(*model);
        right = !right;
    }
}

// Smooth 10,000 (the fixed cost of frame, grid and labels) beside noisy 2,750,000.
void OperationArgs(benchmark::internal::Benchmark* b) {
    b->Args({10000, 0})->Args({2750000, 1})->ArgNames({"samples", "noisy"});
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FullViewPaint)->Apply(OperationArgs);
BENCHMARK(BM_ZoomMiddleHalf)->Apply(OperationArgs);
BENCHMARK(BM_ScrollLineStep)->Apply(OperationArgs);

// One live sample appended to a reading that already holds N points: the
// layout and the newest piece, without a repaint while it stays in the plot.
void BM_LiveAppend(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    CQMDoc doc;
    MeasurementRecord r = MakeRecord(1, false);
    r.isRealTime = 1;
    doc.ReplaceRecord(std::move(r));
    NullHost host;
    CGraphModel model(doc.record(), doc.display());
    model.SetHost(&host);
    model.StartLiveWindow();
    model.buffer() = QImage(kSize, QImage::Format_RGB32);
    auto append = [&](std::int64_t i) {
        doc.mutableRecord().samples.push_back(SmoothSample(i * 1000));
        doc.mutableDisplay().shownCount = doc.mutableDisplay().lastIndex =
            static_cast<std::int32_t>(i + 1);
        model.OnRecordGrew();
        model.AppendLivePoint();
    };
    for (std::int64_t i = 1; i < n; ++i) {
        append(i);
    }
    PaintOnce(model);
    std::int64_t i = n;
    for (auto _ : state) {
        append(i++);
    }
}
BENCHMARK(BM_LiveAppend)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd; // large blocks are mapped separately
}

// Bytes held per sample with the graph shown: the document's samples plus
// everything the graph keeps (counter "bytes_per_sample", goal <= 64).
void BM_MemoryPerSample(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    double perSample = 0.0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto doc = std::make_unique<CQMDoc>();
        doc->ReplaceRecord(MakeRecord(n, true));
        NullHost host;
        auto model = ShownModel(*doc, host);
        const std::size_t image = static_cast<std::size_t>(model->buffer().sizeInBytes());
        const std::size_t held = HeapInUse() - before;
        // The image is the size of the window, not of the record.
        perSample = static_cast<double>(held - std::min(held, image)) / static_cast<double>(n);
        benchmark::DoNotOptimize(model.get());
    }
    state.counters["bytes_per_sample"] = perSample;
}
BENCHMARK(BM_MemoryPerSample)->Arg(2750000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quiver
