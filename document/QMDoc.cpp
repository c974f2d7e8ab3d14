#include "document/QMDoc.h"

#include "document/Summary.h"

namespace quiver {

CQMDoc::CQMDoc(QObject* parent) : QObject(parent) {}

void CQMDoc::ReplaceRecord(MeasurementRecord record) {
    // The new display state is computed aside, so that running out of memory
    // on the way leaves the current record and its display as they were.
    DisplayState next = display_;
    next.header = record.header;
    next.spectrum.clear();
    if (record.header.IsSpectralCapture()) {
        next.fftLength = 256;
        next.spectrum = ComputeSpectrum(record.samples);
    }
    if (next.displayMode == DisplayMode::StartScreen) {
        next.displayMode = DisplayMode::Graph;
    }
    RefreshSummary(record, next);
    record_ = std::move(record);
    display_ = std::move(next);
    emit recordReplaced();
}

void CQMDoc::Refresh() {
    RefreshSummary(record_, display_);
    emit displayChanged();
}

} // namespace quiver
