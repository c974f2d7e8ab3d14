// quiverscope-cli report FILE OUT
// Writes the text report as Save writes it beside a document.
#include "base/AtomicFile.h"
#include "cli/CliCommon.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "reports/TextReport.h"

namespace quiver {

namespace {

int RunReport(const QStringList& args) {
    CliArgs parsed;
    QString error;
    if (!ParseCliArgs(args, {}, {}, parsed, error)) {
        return UsageError("report", error);
    }
    if (parsed.positional.size() != 2) {
        return UsageError("report", QStringLiteral("expected a document FILE and an OUT file"));
    }
    CQMDoc doc;
    if (!LoadForCli(parsed.positional[0], doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    const std::string bytes = TextReportBytes(doc.record(), doc.display());
    if (!WriteFileAtomically(parsed.positional[1],
                             QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                             &error)) {
        PrintError(error);
        return kExitInput;
    }
    return kExitOk;
}

} // namespace

QUIVER_CLI_COMMAND(
    "report", "FILE OUT",
    "Writes the tab-separated text report (.xls) of a document to OUT, exactly as Save "
    "writes it beside the document.",
    &RunReport);

} // namespace quiver
