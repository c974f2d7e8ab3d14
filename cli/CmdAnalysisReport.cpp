// quiverscope-cli analysis-report FILE OUT.pdf [--title T] [--site S] [--object O]
//     [--notes FILE] [--assess STANDARD ...] [--paper a4|letter] [--pages LIST]
//     plus the options of analyze, events and assess
// The analysis report of a document as a PDF: cover, time graph, analysis,
// events, verdicts and method, the figures those commands print.
#include "analysis/AnalysisReport.h"
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/NativePath.h"
#include "base/RegularFile.h"
#include "base/Version.h"
#include "cli/AnalyzeCli.h"
#include "cli/AssessCli.h"
#include "cli/CliCommon.h"
#include "cli/EventsCli.h"
#include "document/QMDoc.h"

#include <QFile>
#include <QLocale>

#include <string_view>

namespace quiver {

namespace {

constexpr const char* kName = "analysis-report";
constexpr qint64 kMaxNotesBytes = 16 * 1024;

// assess's options less --units, which analyze's list has.
std::vector<CliOption> AssessOptionsButUnits() {
    std::vector<CliOption> out;
    for (const CliOption& o : AssessCliOptions()) {
        if (std::string_view(o.name) != "--units") {
            out.push_back(o);
        }
    }
    return out;
}

int RunAnalysisReport(const CliArgs& parsed) {
    QString error;
    if (parsed.positional.size() != 2) {
        return UsageError(kName, QStringLiteral("expected a document FILE and an OUT file"));
    }
    if (IsSameFile(parsed.positional[0], parsed.positional[1])) {
        return OutputIsInputError(kName);
    }
    AnalysisReportOptions o;
    if (!ParseAnalyzeOptions(parsed, o.analysis, error) ||
        !ParseEventsOptions(parsed, o.events, error)) {
        return UsageError(kName, error);
    }
    o.title = parsed.Value(QStringLiteral("--title"));
    o.site = parsed.Value(QStringLiteral("--site"));
    o.object = parsed.Value(QStringLiteral("--object"));
    if (parsed.values.count(QStringLiteral("--notes")) != 0) {
        const QString path = parsed.Value(QStringLiteral("--notes"));
        QFile notes;
        QString reason;
        switch (OpenRegularFile(path, notes, &reason)) {
        case RegularFileOpen::Ok:
            break;
        case RegularFileOpen::Failed:
            PrintError(QStringLiteral("The notes %1 cannot be opened: %2.")
                           .arg(PrintableText(path), reason));
            return kExitInput;
        case RegularFileOpen::NotRegular:
            PrintError(
                QStringLiteral("The notes %1 are not a regular file.").arg(PrintableText(path)));
            return kExitInput;
        }
        // A page of notes; more is not a cover.
        o.notes = QString::fromUtf8(notes.read(kMaxNotesBytes)).trimmed();
    }
    const QString paper = parsed.Value(QStringLiteral("--paper"),
                                       QLocale().measurementSystem() == QLocale::ImperialUSSystem
                                           ? QStringLiteral("letter")
                                           : QStringLiteral("a4"));
    if (paper != QLatin1String("a4") && paper != QLatin1String("letter")) {
        return UsageError(kName, QStringLiteral("--paper takes a4 or letter"));
    }
    o.letter = paper == QLatin1String("letter");
    if (parsed.values.count(QStringLiteral("--pages")) != 0 &&
        !ParseReportPages(parsed.Value(QStringLiteral("--pages")).toStdString(), o.pages)) {
        return UsageError(kName, QStringLiteral("--pages takes a comma list of cover, graph, "
                                                "analysis, events, verdicts and method"));
    }
    // Each standard sees the options it takes; an option no chosen standard
    // takes is an error, as in assess.
    const QStringList standards = parsed.allValues.count(QStringLiteral("--assess")) != 0
                                      ? parsed.allValues.at(QStringLiteral("--assess"))
                                      : QStringList();
    QStringList used;
    for (const QString& name : standards) {
        const auto standard = StandardFromName(name.toStdString());
        if (!standard) {
            return UsageError(kName,
                              QStringLiteral("--assess takes wbv, machine, structure or profile"));
        }
        CliArgs own = parsed;
        own.values.clear();
        for (const QString& option : AssessValueOptions()) {
            if (parsed.values.count(option) == 0) {
                continue;
            }
            CliArgs probe;
            probe.values[option] = parsed.Value(option);
            AssessOptions ignored;
            QString probeError;
            ParseAssessOptions(probe, *standard, ignored, probeError);
            if (!probeError.contains(QStringLiteral("is not an option of"))) {
                own.values[option] = parsed.Value(option);
                used << option;
            }
        }
        AssessOptions a;
        if (!ParseAssessOptions(own, *standard, a, error)) {
            return UsageError(kName, error);
        }
        o.standards.push_back(a);
    }
    for (const QString& option : AssessValueOptions()) {
        if (option != QLatin1String("--units") && parsed.values.count(option) != 0 &&
            !used.contains(option)) {
            return UsageError(kName, QStringLiteral("%1 is an option of no standard chosen with "
                                                    "--assess")
                                         .arg(option));
        }
    }
    const QString& file = parsed.positional[0];
    CQMDoc doc;
    if (!LoadForCli(file, doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    o.documentName = PrintableText(NativeFileNameOf(file));
    o.programVersion = kVersion;
    o.reportTimeMs = SystemClock().NowMs();
    const QString& out = parsed.positional[1];
    bool made = true;
    const bool written = WriteCliOutput(out, [&](QIODevice& device) {
        made = WriteAnalysisReport(device, doc.record(), doc.display(), o, &error);
        return made;
    });
    if (!made) {
        PrintError(QStringLiteral("%1: %2").arg(file, error));
        return kExitInput;
    }
    return written ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "analysis-report",
    .help = "Writes the analysis report of a document as a PDF: a cover (the document, the "
            "logger's setup, the times, the title and notes), the time graph of the whole record, "
            "the analysis (the figures of analyze, the spectra, the largest peaks, for captures "
            "the peak hold and a waterfall), the events, the verdicts of each standard given with "
            "--assess (the figures of assess) and the method. The options of analyze, events and "
            "assess mean what they mean there; --units applies to analyze and assess.",
    .options =
        std::vector<CliOption>{
            CliPositional("FILE", "The document."),
            CliPositional("OUT", "The PDF to write; - writes it to standard output."),
            CliValue("--title", "T", "The report's title (default \"Analysis report\")."),
            CliValue("--site", "S", "The site measured, on the cover."),
            CliValue("--object", "O", "The object measured, on the cover."),
            CliValue("--notes", "FILE", "A text file of notes for the cover (UTF-8)."),
            CliValue("--assess", "STANDARD",
                     "wbv, machine, structure or profile: adds its verdicts; may repeat."),
            CliValue("--paper", "a4|letter", "The paper (default from the locale)."),
            CliValue("--pages", "LIST",
                     "The pages, a comma list of cover, graph, analysis, events, verdicts and "
                     "method (default all).")} +
        AnalyzeCliOptions() + EventsCliOptions() + AssessOptionsButUnits(),
    .run = &RunAnalysisReport,
});

} // namespace quiver
