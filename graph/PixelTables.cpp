#include "graph/PixelTables.h"

namespace quiver {

void CChainPixelTables::Attach(const MeasurementRecord* record, const DisplayState* display,
                               bool frequency) {
    record_ = record;
    display_ = display;
    frequency_ = frequency;
    slots_[0] = Slot{};
    slots_[1] = Slot{};
    if (frequency) {
        index_.Build(&display->spectrum);
    } else {
        index_.Build(&record->samples);
    }
}

void CChainPixelTables::Grow() {
    index_.Extend();
}

double CChainPixelTables::Value(std::int64_t i, int ch) const {
    const auto k = static_cast<std::size_t>(i);
    if (frequency_) {
        return k < display_->spectrum.size() ? display_->spectrum[k][static_cast<std::size_t>(ch)]
                                             : 0.0;
    }
    return k < record_->samples.size() ? record_->samples[k].Channel(ch) : 0.0;
}

void CChainPixelTables::FullLayout(const FullLayoutParams& p) {
    Slot& s = slots_[0];
    s.valid = true;
    s.base = p;
    s.chain.clear();
    s.y = YParams{true, p.J, p.K, p.t0, p.t10};
}

void CChainPixelTables::ZoomX(std::int64_t, std::int64_t, int F, int H, double x1, double x2) {
    Slot& s = slots_[1];
    s.valid = slots_[0].valid;
    s.base = slots_[0].base;
    s.chain = slots_[0].chain;
    Step step;
    step.zoom = true;
    step.F = F;
    step.H = H;
    step.x1 = x1;
    step.x2 = x2;
    s.chain.push_back(step);
}

void CChainPixelTables::RescaleX(std::int64_t, std::int64_t, const PlotRect& oldRect,
                                 const PlotRect& rect) {
    Step step;
    step.zoom = false;
    step.from = oldRect;
    step.to = rect;
    slots_[1].chain.push_back(step);
}

void CChainPixelTables::ZoomY(std::int64_t, std::int64_t, int J, int K, double t0, double t10) {
    slots_[1].y = YParams{true, J, K, t0, t10};
}

void CChainPixelTables::Rebase(std::int64_t, std::int64_t) {
    slots_[0] = slots_[1];
}

double CChainPixelTables::SlotX(const Slot& s, std::int64_t i) const {
    if (!s.valid) {
        return 0.0;
    }
    std::int64_t position = 0;
    if (s.base.motion) {
        const auto& pos = record_->samplePositions;
        if (i >= 0 && static_cast<std::size_t>(i) < pos.size()) {
            position = pos[static_cast<std::size_t>(i)];
        } else if (!pos.empty()) {
            // Beyond the record: continue one position per point.
            position = i < 0 ? pos.front() + i
                             : pos.back() + (i - static_cast<std::int64_t>(pos.size()) + 1);
        }
    }
    double x = LayoutX(i, position, s.base);
    for (const Step& step : s.chain) {
        x = step.zoom ? ZoomedX(x, step.F, step.H, step.x1, step.x2)
                      : RescaledX(x, step.from, step.to);
    }
    return x;
}

double CChainPixelTables::X(std::int64_t i, int slot) const {
    return SlotX(slots_[slot == 0 ? 0 : 1], i);
}

double CChainPixelTables::Y(std::int64_t i, int ch, int slot) const {
    const YParams& y = slots_[slot == 0 ? 0 : 1].y;
    if (!y.valid) {
        return 0.0;
    }
    return ValueY(Value(i, ch), y.J, y.K, y.t0, y.t10);
}

void CChainPixelTables::Extremes(int ch, std::int64_t from, std::int64_t to, std::int64_t& iMin,
                                 std::int64_t& iMax) const {
    index_.Extremes(ch, from, to, iMin, iMax);
}

std::size_t CChainPixelTables::MemoryBytes() const {
    return sizeof(*this) + index_.MemoryBytes() +
           (slots_[0].chain.capacity() + slots_[1].chain.capacity()) * sizeof(Step);
}

} // namespace quiver
