#pragma once
// The enable and check rules of every main-window command: pure functions of
// the interface state, without side effects. The main frame applies them to
// its actions whenever a menu is about to show and after every event that can
// change the state.
#include "document/DisplayState.h"

#include <cstdint>
#include <vector>

namespace quiver {

struct UiState {
    std::int32_t shownCount = 0;
    double sampleInterval = 0.0; // seconds
    std::int32_t freeFallCount = 0;
    bool readingActive = false;
    bool loading = false;     // the loading window is open, or a download runs
    bool downloading = false; // a download runs
    bool starting = false;    // a live or spectral reading's start is on its way
    bool linkBusy = false;    // the link thread has an exchange in hand
    bool summaryVisible = true;
    bool treePaneVisible = true;
    DisplayMode displayMode = DisplayMode::StartScreen;
    bool listWindowOpened = false;
    bool freeFallWindowOpened = false;
};

struct CommandState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;

    friend bool operator==(const CommandState&, const CommandState&) = default;
};

// The rule of command `id`; ids without a rule are always enabled.
CommandState CommandStateOf(int id, const UiState& state);

// A record read at 256 samples per second: its interval is exactly 1/256 s.
bool IsSpectralRecord(const UiState& state);

// Every command id that has a rule, in menu order.
const std::vector<int>& RuledCommandIds();

} // namespace quiver
