#pragma once
// Shared pieces of the graph tests: record builders, a host that records what
// the model asks of the widget, and the straightforward full pixel tables that
// the fast tables are compared with.
#include "document/MeasurementRecord.h"
#include "document/QMDoc.h"
#include "graph/GraphModel.h"
#include "graph/PixelTables.h"

#include <QImage>

#include <cmath>
#include <functional>
#include <vector>

namespace quiver::test {

// A downloaded record of `n` samples at one per second, started 5 March 2026.
inline MeasurementRecord MakeRecord(int n, const std::function<Sample(int)>& f) {
    MeasurementRecord r;
    r.header.sampleCount = static_cast<std::uint32_t>(n);
    r.header.rateCode = (1 << 2) | 1;
    r.header.startYear = 2026;
    r.header.startMonth = 3;
    r.header.startDay = 5;
    r.header.startHour = 10;
    r.header.startMinute = 11;
    r.header.startSecond = 10;
    r.samples.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        r.samples.push_back(f(i));
    }
    return r;
}

inline Sample Smooth(int i) {
    const double t = i * 0.01;
    auto q = [](double v) { return std::trunc(v * 100) / 100; };
    return {q(2 * std::sin(t)), q(std::cos(t)), q(1 + 0.5 * std::sin(3 * t)), q(3.0)};
}

// Deterministic noise in hundredths, with many equal values (ties).
inline Sample Noisy(int i) {
    std::uint32_t s = static_cast<std::uint32_t>(i) * 2654435761u;
    auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<int>(s % 401) - 200;
    };
    const double x = next() / 100.0, y = next() / 100.0, z = (next() / 40) / 2.5;
    return {x, y, z, std::sqrt(x * x + y * y + z * z)};
}

inline MeasurementRecord MakeMotionRecord(const std::vector<std::int32_t>& positions) {
    MeasurementRecord r = MakeRecord(static_cast<int>(positions.size()), [](int i) {
        return Sample{0.5 * (i % 3), -0.25 * (i % 2), 1.0, 1.5};
    });
    r.header.recordFlags = 1;
    r.samplePositions = positions;
    return r;
}

struct RecordingHost : IGraphHost {
    std::vector<std::pair<QRect, bool>> invalidations;
    std::vector<GraphTimer> started;
    std::vector<GraphTimer> stopped;
    void Invalidate(const QRect& rect, bool rerender) override {
        invalidations.emplace_back(rect, rerender);
    }
    void StartTimer(GraphTimer t) override { started.push_back(t); }
    void StopTimer(GraphTimer t) override { stopped.push_back(t); }
    bool AnyRerender() const {
        for (const auto& i : invalidations) {
            if (i.second) {
                return true;
            }
        }
        return false;
    }
};

// Every point's coordinates kept in full tables, filled by the per-point loops
// of the layout, zoom, rescale and rebase, and a linear extreme search.
class ReferencePixelTables : public IPixelTables {
public:
    void Attach(const MeasurementRecord* record, const DisplayState* display,
                bool frequency) override {
        record_ = record;
        display_ = display;
        frequency_ = frequency;
        x_.clear();
        y_.clear();
        Grow();
    }
    void Grow() override {
        const std::size_t n = frequency_ ? display_->spectrum.size() : record_->samples.size();
        x_.resize(n, {0.0, 0.0});
        y_.resize(n, {});
    }
    void FullLayout(const FullLayoutParams& p) override {
        Grow();
        for (std::int64_t i = p.first; i <= p.last && InRange(i); ++i) {
            const std::int64_t pos =
                p.motion ? record_->samplePositions[static_cast<std::size_t>(i)] : 0;
            x_[At(i)][0] = LayoutX(i, pos, p);
            for (int ch = 0; ch < Channels(); ++ch) {
                y_[At(i)][static_cast<std::size_t>(ch)][0] =
                    ValueY(Value(i, ch), p.J, p.K, p.t0, p.t10);
            }
        }
    }
    void ZoomX(std::int64_t first, std::int64_t last, int F, int H, double x1, double x2) override {
        for (std::int64_t i = first; i <= last && InRange(i); ++i) {
            x_[At(i)][1] = ZoomedX(x_[At(i)][0], F, H, x1, x2);
        }
    }
    void RescaleX(std::int64_t first, std::int64_t last, const PlotRect& o,
                  const PlotRect& n) override {
        for (std::int64_t i = first; i <= last && InRange(i); ++i) {
            x_[At(i)][1] = RescaledX(x_[At(i)][1], o, n);
        }
    }
    void ZoomY(std::int64_t first, std::int64_t last, int J, int K, double t0,
               double t10) override {
        Grow();
        for (std::int64_t i = first; i <= last && InRange(i); ++i) {
            for (int ch = 0; ch < Channels(); ++ch) {
                y_[At(i)][static_cast<std::size_t>(ch)][1] = ValueY(Value(i, ch), J, K, t0, t10);
            }
        }
    }
    void Rebase(std::int64_t first, std::int64_t last) override {
        for (std::int64_t i = first; i <= last && InRange(i); ++i) {
            x_[At(i)][0] = x_[At(i)][1];
            for (auto& c : y_[At(i)]) {
                c[0] = c[1];
            }
        }
    }
    double X(std::int64_t i, int slot) const override {
        return InRange(i) ? x_[At(i)][static_cast<std::size_t>(slot)] : 0.0;
    }
    double Y(std::int64_t i, int ch, int slot) const override {
        return InRange(i) ? y_[At(i)][static_cast<std::size_t>(ch)][static_cast<std::size_t>(slot)]
                          : 0.0;
    }
    void Extremes(int ch, std::int64_t from, std::int64_t to, std::int64_t& iMin,
                  std::int64_t& iMax) const override {
        double maxV = -50000.0, minV = 50000.0;
        iMin = iMax = -1;
        for (std::int64_t i = std::max<std::int64_t>(from, 0); i <= to && InRange(i); ++i) {
            const double v = Value(i, ch);
            if (v > maxV) {
                maxV = v;
                iMax = i;
            }
            if (v < minV) {
                minV = v;
                iMin = i;
            }
        }
    }
    std::size_t MemoryBytes() const override {
        return x_.capacity() * sizeof(x_[0]) + y_.capacity() * sizeof(y_[0]);
    }

private:
    int Channels() const { return frequency_ ? 3 : 4; }
    bool InRange(std::int64_t i) const { return i >= 0 && static_cast<std::size_t>(i) < x_.size(); }
    static std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }
    double Value(std::int64_t i, int ch) const {
        return frequency_ ? display_->spectrum[At(i)][static_cast<std::size_t>(ch)]
                          : record_->samples[At(i)].Channel(ch);
    }
    const MeasurementRecord* record_ = nullptr;
    const DisplayState* display_ = nullptr;
    bool frequency_ = false;
    std::vector<std::array<double, 2>> x_;
    std::vector<std::array<std::array<double, 2>, 4>> y_;
};

// Paints the model into its buffer at `size` and returns a copy.
inline QImage PaintModel(CGraphModel& model, QSize size) {
    if (model.buffer().size() != size) {
        model.buffer() = QImage(size, QImage::Format_RGB32);
        model.buffer().fill(Qt::black);
    }
    model.Paint(model.buffer(), false);
    return model.buffer().copy();
}

// Number of pixels of colour `c` in `r` of `img`.
inline int CountColor(const QImage& img, const QRect& r, QRgb c) {
    int n = 0;
    const QRect area = r.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if ((img.pixel(x, y) & 0xffffffu) == (c & 0xffffffu)) {
                ++n;
            }
        }
    }
    return n;
}

} // namespace quiver::test
