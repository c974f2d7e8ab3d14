#pragma once
// When a page of the Analysis window computes again: shared by the window's
// own refresh and the Events page, which both copy the record a slice per
// turn of the event loop before their worker thread takes it.
#include "document/MeasurementRecord.h"

#include <QTimer>

#include <memory>

namespace quiver {

// Marks the results out of date and starts `refresh` after `delayMs`: a copy
// under way is dropped (the slices copied so far may no longer match the
// document) and then the refresh comes at once; a hidden page waits until it
// is shown. A refresh already pending keeps its time unless this one is
// sooner (0).
inline void ScheduleRefresh(bool& dirty, std::shared_ptr<MeasurementRecord>& copy,
                            QTimer& copyTimer, QTimer& refresh, bool visible, int delayMs) {
    dirty = true;
    if (copy) {
        copy.reset();
        copyTimer.stop();
        delayMs = 0;
    }
    if (!visible) {
        return;
    }
    if (delayMs == 0 || !refresh.isActive()) {
        refresh.start(delayMs);
    }
}

} // namespace quiver
