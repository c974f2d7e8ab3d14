#pragma once
// The pixel coordinates of the points, in two slots: 0 for the whole-record
// graph, 1 for the zoomed graph. The view changes them only through the
// operations below, which mirror its layout, zoom, rescale and rebase steps;
// CChainPixelTables answers any point on demand from the parameters of those
// steps (replayed in the same order and arithmetic), so no per-point table is
// kept. x does not depend on the channel.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"
#include "graph/DecimationIndex.h"
#include "graph/GraphLayout.h"

#include <cstdint>
#include <vector>

namespace quiver {

// The whole-record layout of points [first, last] (0-based).
struct FullLayoutParams {
    std::int64_t first = 0;
    std::int64_t last = -1;
    int F = 0;
    double step = 0.0;
    bool motion = false; // x from samplePositions
    int J = 0;
    int K = 0;
    double t0 = 0.0;
    double t10 = 0.0;
    bool frequency = false; // values from the spectrum (3 channels)
};

// The single-point formulas, shared by every implementation of the tables.
inline double LayoutX(std::int64_t i, std::int64_t position, const FullLayoutParams& p) {
    if (p.motion) {
        return p.F + static_cast<double>(position) * p.step;
    }
    return p.F + static_cast<double>(i - p.first) * p.step;
}
inline double ValueY(double v, int J, int K, double t0, double t10) {
    return K - (K - J) * (v - t0) / (t10 - t0);
}
inline double ZoomedX(double x, int F, int H, double x1, double x2) {
    return F - (x1 - x) * (H - F) / (x2 - x1);
}
inline double RescaledX(double x, const PlotRect& o, const PlotRect& n) {
    return (x - o.left) / (o.right - o.left) * (n.right - n.left) + n.left;
}

class IPixelTables {
public:
    virtual ~IPixelTables() = default;
    // A new record (or graph type): the value source for y and the extremes.
    virtual void Attach(const MeasurementRecord* record, const DisplayState* display,
                        bool frequency) = 0;
    // The record grew in place (a live reading).
    virtual void Grow() = 0;
    // Slot 0 of points [first, last] from the whole-record layout.
    virtual void FullLayout(const FullLayoutParams& p) = 0;
    // Slot 1 x of [first, last] = the zoom of slot 0 x.
    virtual void ZoomX(std::int64_t first, std::int64_t last, int F, int H, double x1,
                       double x2) = 0;
    // Slot 1 x of [first, last] rescaled from the old plot to the new one.
    virtual void RescaleX(std::int64_t first, std::int64_t last, const PlotRect& oldRect,
                          const PlotRect& rect) = 0;
    // Slot 1 y of [first, last] from the values and the zoomed ticks.
    virtual void ZoomY(std::int64_t first, std::int64_t last, int J, int K, double t0,
                       double t10) = 0;
    // Slot 0 of [first, last] takes slot 1 (a zoom inside a zoom).
    virtual void Rebase(std::int64_t first, std::int64_t last) = 0;

    virtual double X(std::int64_t i, int slot) const = 0;
    virtual double Y(std::int64_t i, int ch, int slot) const = 0;
    // First maximum and first minimum of channel ch over [from, to] with the
    // decimation's strict comparisons; -1 when none.
    virtual void Extremes(int ch, std::int64_t from, std::int64_t to, std::int64_t& iMin,
                          std::int64_t& iMax) const = 0;
    virtual std::size_t MemoryBytes() const = 0;
};

class CChainPixelTables : public IPixelTables {
public:
    void Attach(const MeasurementRecord* record, const DisplayState* display,
                bool frequency) override;
    void Grow() override;
    void FullLayout(const FullLayoutParams& p) override;
    void ZoomX(std::int64_t first, std::int64_t last, int F, int H, double x1, double x2) override;
    void RescaleX(std::int64_t first, std::int64_t last, const PlotRect& oldRect,
                  const PlotRect& rect) override;
    void ZoomY(std::int64_t first, std::int64_t last, int J, int K, double t0, double t10) override;
    void Rebase(std::int64_t first, std::int64_t last) override;
    double X(std::int64_t i, int slot) const override;
    double Y(std::int64_t i, int ch, int slot) const override;
    void Extremes(int ch, std::int64_t from, std::int64_t to, std::int64_t& iMin,
                  std::int64_t& iMax) const override;
    std::size_t MemoryBytes() const override;

private:
    struct Step {
        bool zoom = true; // else rescale
        int F = 0, H = 0;
        double x1 = 0.0, x2 = 0.0;
        PlotRect from, to;
    };
    struct YParams {
        bool valid = false;
        int J = 0, K = 0;
        double t0 = 0.0, t10 = 0.0;
    };
    struct Slot {
        bool valid = false;
        FullLayoutParams base;
        std::vector<Step> chain;
        YParams y;
    };
    double Value(std::int64_t i, int ch) const;
    double SlotX(const Slot& s, std::int64_t i) const;

    const MeasurementRecord* record_ = nullptr;
    const DisplayState* display_ = nullptr;
    bool frequency_ = false;
    Slot slots_[2];
    DecimationIndex index_;
};

} // namespace quiver
