// quiverscope-cli list FILE [--frequency] [--events]
//
// Prints the rows of the data list as its window shows them, one line per row,
// the seven cells joined by tabs exactly as they read (the time cell keeps its
// leading blank, the frequency-domain rows their two empty cells). --frequency
// lists a spectral record as the frequency-domain list; --events prints the
// free-fall list instead, "k<TAB>TIME" per event.
#include "cli/CliCommon.h"
#include "document/QMDoc.h"
#include "reports/ListModel.h"

#include <algorithm>
#include <string>

namespace quiver {

namespace {

constexpr const char* kName = "list";

// Writes every row of `list`, one line each, in large blocks.
bool WriteRows(const ListModel& list) {
    constexpr std::int64_t kRowsPerBlock = 1024;
    std::string block;
    block.reserve(1 << 17);
    SampleTimeLabeler labels = list.Labeler();
    const std::int64_t rows = list.RowCount();
    for (std::int64_t row = 0; row < rows; row += kRowsPerBlock) {
        list.AppendRows(block, row, std::min(rows, row + kRowsPerBlock), '\n', labels);
        if (!WriteStdout(block)) {
            return false;
        }
        block.clear();
    }
    return true;
}

int RunListCommand(const CliArgs& parsed) {
    QString error;
    if (parsed.positional.size() != 1) {
        return UsageError(kName, QStringLiteral("expects exactly one document"));
    }
    const bool frequency = parsed.Has(QStringLiteral("--frequency"));
    const bool events = parsed.Has(QStringLiteral("--events"));
    if (frequency && events) {
        return UsageError(kName, QStringLiteral("--frequency and --events do not go together: "
                                                "the free-fall list has no frequency domain"));
    }

    CQMDoc doc;
    if (!LoadForCli(parsed.positional.front(), doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    if (frequency) {
        if (!doc.record().header.IsSpectralCapture()) {
            PrintError(QStringLiteral("%1 is not a spectral record (256 samples per second): "
                                      "it has no frequency-domain list")
                           .arg(parsed.positional.front()));
            return kExitInput;
        }
        doc.SetFrequencyView(true);
    }
    const ListModel list(events ? ListModel::Kind::FreeFall : ListModel::Kind::Data, doc.record(),
                         doc.display());
    if (!WriteRows(list)) {
        return kExitInput; // WriteStdout has told why
    }
    return kExitOk;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = kName,
    .help = "Prints the data list of a document, one tab-separated row per point, as the list "
            "window shows it.",
    .options = {CliPositional("FILE", "The document."),
                CliFlag("--frequency", "Lists a record of 256 samples per second by frequency, as "
                                       "the list of its frequency-domain graph."),
                CliFlag(
                    "--events",
                    "Prints the free-fall events instead, as the free-fall window lists them.")},
    .run = &RunListCommand,
});

} // namespace quiver
