#pragma once
// The options of the vibration analysis, shared by `analyze` and
// `analysis-report`: one parser with one set of meanings.
#include "analysis/Analysis.h"
#include "cli/CliCommon.h"

#include <vector>

namespace quiver {

// --units, --window, --segment, --overlap, --band, --highpass, with their help.
std::vector<CliOption> AnalyzeCliOptions();
// Fills `o` from the parsed options; false with the usage sentence in `error`.
bool ParseAnalyzeOptions(const CliArgs& parsed, AnalysisOptions& o, QString& error);

} // namespace quiver
