#pragma once
// The summary strip above the graph is the view's own state: the document
// knows nothing of it. The time-domain graph has a strip of kSummaryHeight
// pixels by default, the spectrum none; the summary toggle hides or shows it
// and a maximized graph hides it until the next change restores it.
#include "document/DisplayState.h"

namespace quiver {

struct SummaryStrip {
    int height = kSummaryHeight;        // in use now; 0: no strip
    int heightDefault = kSummaryHeight; // of the graph type shown
    bool visible = true;                // the main frame's "summary shown" flag
    bool frequency = false;             // the graph type the strip last followed

    // Back to the time domain's strip: its height by default, and in use while
    // the strip is shown.
    void ShowTimeDomain() {
        frequency = false;
        heightDefault = kSummaryHeight;
        if (visible) {
            height = kSummaryHeight;
        }
    }
    // The spectrum has no strip.
    void ShowFrequencyDomain() {
        frequency = true;
        heightDefault = 0;
        height = 0;
    }
    // The graph type the document shows now, after a change made elsewhere (a
    // refresh ends the frequency view of a record without a spectrum).
    void Follow(bool frequencyView) {
        if (frequencyView == frequency) {
            return;
        }
        if (frequencyView) {
            ShowFrequencyDomain();
        } else {
            ShowTimeDomain();
        }
    }
    // The summary toggle.
    void SetVisible(bool shown) {
        visible = shown;
        height = shown ? heightDefault : 0;
    }
    // A double click maximizes the graph (no strip) or brings the strip back.
    void SetMaximized(bool maximized) { height = (!maximized && visible) ? heightDefault : 0; }
};

} // namespace quiver
