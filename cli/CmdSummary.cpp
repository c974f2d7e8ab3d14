// quiverscope-cli summary FILE [--frequency]
// The twenty summary fields after loading, one "NAME<TAB>TEXT" line each.
#include "cli/CliCommon.h"
#include "document/QMDoc.h"

#include <string>

namespace quiver {

namespace {

std::string SummaryLines(const SummaryFields& f) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"Start Time", &f.startTime},
        {"Sampling rate", &f.samplingRate},
        {"Samples", &f.samples},
        {"Unit", &f.unit},
        {"Mode", &f.mode},
        {"X Max", &f.max[0]},
        {"X Min", &f.min[0]},
        {"X Avg", &f.avg[0]},
        {"X Threshold", &f.threshold[0]},
        {"Y Max", &f.max[1]},
        {"Y Min", &f.min[1]},
        {"Y Avg", &f.avg[1]},
        {"Y Threshold", &f.threshold[1]},
        {"Z Max", &f.max[2]},
        {"Z Min", &f.min[2]},
        {"Z Avg", &f.avg[2]},
        {"Z Threshold", &f.threshold[2]},
        {"Vector Sum Max", &f.max[3]},
        {"Vector Sum Min", &f.min[3]},
        {"Vector Sum Avg", &f.avg[3]},
    };
    std::string out;
    for (const auto& [name, text] : fields) {
        out += name;
        out += '\t';
        out += *text;
        out += '\n';
    }
    return out;
}

int RunSummary(const QStringList& args) {
    CliArgs parsed;
    QString error;
    if (!ParseCliArgs(args, {QStringLiteral("--frequency")}, {}, parsed, error)) {
        return UsageError("summary", error);
    }
    if (parsed.positional.size() != 1) {
        return UsageError("summary", QStringLiteral("expected one document FILE"));
    }
    CQMDoc doc;
    if (!LoadForCli(parsed.positional[0], doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    if (parsed.Has(QStringLiteral("--frequency"))) {
        if (!doc.record().header.IsSpectralCapture()) {
            PrintError(QStringLiteral("%1 is not a 256-samples-per-second measurement: it has no "
                                      "frequency-domain graph.")
                           .arg(parsed.positional[0]));
            return kExitInput;
        }
        // As the Frequency-domain Graph command does: switch and refresh.
        doc.SetFrequencyView(true);
    }
    return WriteStdout(SummaryLines(doc.display().summary)) ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_COMMAND(
    "summary", "FILE [--frequency]",
    "Prints the twenty summary fields of a document as NAME<TAB>TEXT lines. --frequency "
    "switches a 256-per-second record to its frequency-domain graph first.",
    &RunSummary);

} // namespace quiver
