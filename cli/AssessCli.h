#pragma once
// The options of the standards' readings, shared by `assess` and by
// `summary --assess`: one parser, and the columns a table of documents gets.
#include "analysis/Standards.h"
#include "cli/CliCommon.h"

#include <string>
#include <vector>

namespace quiver {

// The value options after the standard, with their help: --axis-k,
// --exposure, --class, --group, --baseline, --line, --profile, --units.
std::vector<CliOption> AssessCliOptions();
// Their names.
QStringList AssessValueOptions();
// Fills `out` for `standard` from the parsed options; false with a sentence in
// `error` (a usage error) for a bad value or an option the standard does not
// take, a missing --class/--group for machine, a missing or unreadable
// --profile for profile.
bool ParseAssessOptions(const CliArgs& parsed, Standard standard, AssessOptions& out,
                        QString& error);

// One cell of a table row: a number (in its shortest form) or a text; empty
// text for nothing.
struct AssessCell {
    bool number = false;
    std::string text;
};
// The columns `summary --assess` adds, each "<standard>_<key>": usable,
// verdict, level, covered_low_hz, covered_high_hz, then the figures.
std::vector<std::string> AssessColumns(const AssessOptions& options);
std::vector<AssessCell> AssessCells(const Assessment& a);
// The cells of a document that could not be read: all empty.
std::vector<AssessCell> EmptyAssessCells(const AssessOptions& options);

} // namespace quiver
