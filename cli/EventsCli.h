#pragma once
// The options of the events analysis, shared by `events` and by
// `analysis-report`: one parser and one help, so both read them alike.
#include "analysis/Events.h"
#include "cli/CliCommon.h"

#include <vector>

namespace quiver {

// --threshold, --join, --bins, --slot, --free-fall-level, --fall-window,
// --tilt-limit and --reference, with their help.
std::vector<CliOption> EventsCliOptions();
// Fills `out` from the parsed options (the ones not given keep their
// defaults); false with a sentence in `error` (a usage error) for a bad value.
bool ParseEventsOptions(const CliArgs& parsed, EventOptions& out, QString& error);

} // namespace quiver
