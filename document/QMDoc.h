#pragma once
// The document: owns the one measurement record and the display state derived
// from it. Producers replace the record whole; after every change the document
// emits one signal and the views follow.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <QObject>

namespace quiver {

class CQMDoc : public QObject {
    Q_OBJECT
public:
    explicit CQMDoc(QObject* parent = nullptr);

    const MeasurementRecord& record() const { return record_; }
    // For producers that grow the record in place (the live reading).
    MeasurementRecord& mutableRecord() { return record_; }

    DisplayState& display() { return display_; }
    const DisplayState& display() const { return display_; }

    // Installs a complete record: copies its header into the display state,
    // computes the spectrum when rateCode is 0, shows the graph (displayMode 1),
    // runs RefreshSummary and emits recordReplaced().
    void ReplaceRecord(MeasurementRecord record);

    // Runs RefreshSummary on the current record and emits displayChanged().
    void Refresh();

signals:
    // A new record is in place: the graph resets its zoom and redraws fully, the
    // list windows rebuild, the free-fall window refreshes or closes.
    void recordReplaced();
    // The display state changed without a new record (graph type, range, ...).
    void displayChanged();
    // The live reading appended the sample at `index` (0-based).
    void liveSampleAppended(int index);

private:
    MeasurementRecord record_;
    DisplayState display_;
};

} // namespace quiver
