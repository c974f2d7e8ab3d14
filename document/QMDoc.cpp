#include "document/QMDoc.h"

#include "document/Summary.h"

namespace quiver {

CQMDoc::CQMDoc(QObject* parent) : QObject(parent) {}

void CQMDoc::ReplaceRecord(MeasurementRecord record) {
    record_ = std::move(record);
    display_.header = record_.header;
    display_.spectrum.clear();
    if (record_.header.IsSpectralCapture()) {
        display_.fftLength = 256;
        display_.spectrum = ComputeSpectrum(record_.samples);
    }
    if (display_.displayMode == DisplayMode::StartScreen) {
        display_.displayMode = DisplayMode::Graph;
    }
    RefreshSummary(record_, display_);
    emit recordReplaced();
}

void CQMDoc::Refresh() {
    RefreshSummary(record_, display_);
    emit displayChanged();
}

} // namespace quiver
