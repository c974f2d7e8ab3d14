#pragma once
// A logger dialog's poll as its timer runs it, and the wait for its answer,
// which comes back from the link thread by a queued call.
#include "ui/acquisition/PollingDialog.h"

#include <QTest>

namespace quiver {

inline bool PollAndWait(CPollingDialog& dialog) {
    dialog.OnPollTimer();
    return QTest::qWaitFor([&dialog] { return !dialog.pollPending(); }, 20000);
}

} // namespace quiver
