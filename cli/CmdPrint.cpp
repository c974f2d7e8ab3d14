// quiverscope-cli print FILE OUT.pdf --kind graph|list|events [--frequency]
//                       [--from N --to M] [--size WxH]
//
// Writes the pages the printer would get as a PDF, as a user who opened the
// document, opened the data list or free-fall window and printed that kind:
// A4 portrait, the whole sheet at 1200 dpi without margins. The graph is drawn
// at a view of W x H pixels and stretched to the page.
#include "cli/CliCommon.h"
#include "cli/CliView.h"

#include "base/Clock.h"
#include "base/NumberFormat.h"
#include "base/TimeFormat.h"
#include "document/QMDoc.h"
#include "reports/GraphPagePainter.h"
#include "reports/ListModel.h"
#include "reports/PrintLayout.h"
#include "reports/ReportPainter.h"
#include "ui/graph/QMView.h"

#include <optional>

namespace quiver {

namespace {

constexpr const char* kName = "print";

std::optional<std::int64_t> ParsePage(const QString& text) {
    std::int64_t value = 0;
    if (!ParseInt(text.toStdString(), value) || value < 1) {
        return std::nullopt;
    }
    return value;
}

int RunPrintCommand(const CliArgs& a) {
    QString error;
    const QString kind = QStringLiteral("--kind");
    const QString fromOption = QStringLiteral("--from");
    const QString toOption = QStringLiteral("--to");
    if (a.positional.size() != 2) {
        return UsageError(kName, QStringLiteral("needs FILE and OUT.pdf"));
    }
    if (IsSameFile(a.positional[0], a.positional[1])) {
        return OutputIsInputError(kName);
    }
    PrintKind printKind = PrintKind::Graph;
    const QString kindText = a.Value(kind);
    if (kindText == QLatin1String("graph")) {
        printKind = PrintKind::Graph;
    } else if (kindText == QLatin1String("list")) {
        printKind = PrintKind::List;
    } else if (kindText == QLatin1String("events")) {
        printKind = PrintKind::FreeFall;
    } else {
        return UsageError(kName, QStringLiteral("--kind must be graph, list or events"));
    }
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    for (const auto& [option, page] : {std::pair{&fromOption, &from}, std::pair{&toOption, &to}}) {
        if (a.values.count(*option) != 0) {
            *page = ParsePage(a.Value(*option));
            if (!*page) {
                return UsageError(
                    kName, QStringLiteral("%1 must be a page number from 1 on").arg(*option));
            }
        }
    }
    QSize size(1280, 800);
    if (!ReadViewSize(a, size, error)) {
        return UsageError(kName, error);
    }
    const QString& input = a.positional[0];

    CQMDoc doc;
    if (!LoadForCli(input, doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    CliView cliView(doc, size);
    CQMView& view = cliView.view();
    const DisplayState& state = doc.display();
    if (a.Has(QStringLiteral("--frequency")) && !cliView.ShowFrequencyDomain(input, error)) {
        PrintError(error);
        return kExitInput;
    }
    cliView.RunDeferredZoomResets();
    doc.SetDisplayMode(static_cast<DisplayMode>(printKind));

    // Printed as after opening the list window of the kind.
    const MeasurementRecord& record = doc.record();
    std::optional<ListModel> list;
    if (printKind == PrintKind::List) {
        list.emplace(ListModel::Kind::Data, record, state);
    } else if (printKind == PrintKind::FreeFall) {
        list.emplace(ListModel::Kind::FreeFall, record, state);
    }
    const SystemClock clock;
    const ReportSource source{
        .kind = printKind,
        .state = &state,
        .summaryHeight = view.summaryHeight(),
        .list = list ? &*list : nullptr,
        .freeFallCount = static_cast<std::int64_t>(record.freeFallEvents.size()),
        .dateText = FormatLocalTime(clock.Now(), "%d/%m/%y"),
    };

    const int pages = ReportPageCount(source);
    if (pages == 0) {
        PrintError(
            QStringLiteral("%1 has no free-fall events: the report has no pages").arg(input));
        return kExitInput;
    }
    const std::int64_t first = from.value_or(1);
    const std::int64_t last = to.value_or(pages);
    if (first > pages) {
        return UsageError(kName, QStringLiteral("page %1 is not in the report, which has pages 1 "
                                                "to %2")
                                     .arg(first)
                                     .arg(pages));
    }
    if (first > last) {
        return UsageError(kName, QStringLiteral("--from %1 is after --to %2").arg(first).arg(last));
    }
    if (last > pages) {
        return UsageError(kName, QStringLiteral("pages %1 to %2 are not in the report, which has "
                                                "pages 1 to %3")
                                     .arg(first)
                                     .arg(last)
                                     .arg(pages));
    }

    GraphPageFunction graph([&view] { return view.RenderImage(view.size(), true); });
    if (a.positional[1] == QLatin1String("-")) {
        // A PDF is written as it is made; a failed write is told by its reason.
        const bool printed = WriteCliOutput(a.positional[1], [&](QIODevice& out) {
            return WriteReportPdfTo(out, source, &graph, static_cast<int>(first),
                                    static_cast<int>(last), &error);
        });
        return printed ? kExitOk : kExitInput;
    }
    if (!WriteReportPdf(a.positional[1], source, &graph, static_cast<int>(first),
                        static_cast<int>(last), &error)) {
        PrintError(error);
        return kExitInput;
    }
    return kExitOk;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = kName,
    .help = "Writes the printed Test Report as a PDF (A4 portrait, 1200 dpi, no margins), as "
            "printed after opening the list or free-fall window.",
    .options =
        {CliPositional("FILE", "The document."),
         CliPositional("OUT.pdf", "The PDF to write; - writes it to standard output."),
         CliRequiredValue("--kind", "graph|list|events",
                          "What is printed: the graph, the data list or the free-fall events."),
         CliFlag(
             "--frequency",
             "Prints the frequency-domain graph or list of a record of 256 samples per second."),
         CliValue("--from", "N", "The first page, as the footers number them."),
         CliValue("--to", "M", "The last page, as the footers number them."),
         CliValue("--size", "WxH",
                  "The view the graph is drawn at (default 1280x800), stretched to the page.")},
    .run = &RunPrintCommand,
});

} // namespace quiver
