// quiverscope-cli report FILE OUT
// Writes the text report as Save writes it beside a document; OUT "-" is
// standard output.
#include "base/AtomicFile.h"
#include "cli/CliCommon.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "reports/TextReport.h"

namespace quiver {

namespace {

int RunReport(const CliArgs& parsed) {
    QString error;
    if (parsed.positional.size() != 2) {
        return UsageError("report", QStringLiteral("expected a document FILE and an OUT file"));
    }
    if (IsSameFile(parsed.positional[0], parsed.positional[1])) {
        return OutputIsInputError("report");
    }
    CQMDoc doc;
    if (!LoadForCli(parsed.positional[0], doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    if (parsed.positional[1] == QLatin1String("-")) {
        return WriteStdout(TextReportBytes(doc.record(), doc.display())) ? kExitOk : kExitInput;
    }
    // Streamed into the temporary file, which replaces OUT when complete.
    if (!WriteFileAtomically(
            parsed.positional[1],
            [&doc](QIODevice& out) { return WriteTextReport(out, doc.record(), doc.display()); },
            &error)) {
        PrintError(error);
        return kExitInput;
    }
    return kExitOk;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "report",
    .help = "Writes the tab-separated text report (.xls) of a document to OUT, exactly as Save "
            "writes it beside the document.",
    .options = {CliPositional("FILE", "The document."),
                CliPositional("OUT", "The report to write; - writes it to standard output.")},
    .run = &RunReport,
});

} // namespace quiver
