// quiverscope-cli export FILE OUT [--format csv|spectrum-csv|svg|png] [--units g|m/s2]
//                        [--range FROM,TO] [--size WxH] [--scale S] [--frequency]
//
// Writes the samples or the spectrum as CSV (OUT "-" is standard output) or the
// graph as SVG or PNG, through the exporter the window's Export menu uses. The
// file is written under a temporary name and renamed once complete.
#include "cli/CliCommon.h"
#include "cli/CliView.h"

#include "base/AtomicFile.h"
#include "base/NumberFormat.h"
#include "document/QMDoc.h"
#include "reports/Export.h"
#include "ui/graph/QMView.h"

namespace quiver {

namespace {

constexpr const char* kName = "export";

enum class Format { Csv, SpectrumCsv, Svg, Png };

bool ParseFormat(const QString& text, Format& format) {
    static const std::pair<const char*, Format> names[] = {{"csv", Format::Csv},
                                                           {"spectrum-csv", Format::SpectrumCsv},
                                                           {"svg", Format::Svg},
                                                           {"png", Format::Png}};
    for (const auto& [name, value] : names) {
        if (text == QLatin1String(name)) {
            format = value;
            return true;
        }
    }
    return false;
}

// "FROM,TO": two whole numbers.
bool ParseRange(const QString& text, std::int64_t& from, std::int64_t& to) {
    const QStringList parts = text.split(QLatin1Char(','));
    return parts.size() == 2 && ParseInt(parts[0].trimmed().toStdString(), from) &&
           ParseInt(parts[1].trimmed().toStdString(), to);
}

// The CSV text to standard output or atomically into `out`.
int WriteCsv(const QString& out, const std::function<bool(const ExportWriter&)>& produce) {
    if (out == QLatin1String("-")) {
        return produce([](std::string_view piece) { return WriteStdout(piece); })
                   ? kExitOk
                   : StdoutFailure(errno);
    }
    QString error;
    if (!WriteFileAtomically(
            out, [&produce](QIODevice& file) { return produce(DeviceWriter(file)); }, &error)) {
        PrintError(error);
        return kExitInput;
    }
    return kExitOk;
}

int RunExport(const CliArgs& a) {
    QString error;
    if (a.positional.size() != 2) {
        return UsageError(kName, QStringLiteral("needs FILE and OUT"));
    }
    Format format = Format::Csv;
    if (!ParseFormat(a.Value(QStringLiteral("--format"), QStringLiteral("csv")), format)) {
        return UsageError(kName, QStringLiteral("--format must be csv, spectrum-csv, svg or png"));
    }
    const bool csv = format == Format::Csv || format == Format::SpectrumCsv;
    const auto given = [&](const char* option) {
        return a.values.count(QLatin1String(option)) != 0 || a.Has(QLatin1String(option));
    };
    const auto onlyFor = [&](const char* option, bool allowed, const char* formats) {
        return allowed || !given(option) ? QString()
                                         : QStringLiteral("%1 is for %2 only")
                                               .arg(QLatin1String(option), QLatin1String(formats));
    };
    for (const QString& wrong :
         {onlyFor("--units", csv, "csv and spectrum-csv"),
          onlyFor("--range", format == Format::Csv, "csv"), onlyFor("--size", !csv, "svg and png"),
          onlyFor("--scale", format == Format::Png, "png"),
          onlyFor("--frequency", !csv, "svg and png")}) {
        if (!wrong.isEmpty()) {
            return UsageError(kName, wrong);
        }
    }
    const QString out = a.positional[1];
    if (IsSameFile(a.positional[0], out)) {
        return OutputIsInputError(kName);
    }
    if (!csv && out == QLatin1String("-")) {
        return UsageError(kName, QStringLiteral("OUT may be - only with csv and spectrum-csv"));
    }
    ExportUnit unit = ExportUnit::G;
    if (!ParseExportUnit(a.Value(QStringLiteral("--units"), QStringLiteral("g")).toStdString(),
                         unit)) {
        return UsageError(kName, QStringLiteral("--units must be g or m/s2"));
    }
    QSize size(800, 600);
    if (!ReadViewSize(a, size, error)) {
        return UsageError(kName, error);
    }
    std::int64_t scale = 1;
    if (given("--scale") && (!ParseInt(a.Value(QStringLiteral("--scale")).toStdString(), scale) ||
                             scale < 1 || scale > 3)) {
        return UsageError(kName, QStringLiteral("--scale must be 1, 2 or 3"));
    }
    std::int64_t from = 0;
    std::int64_t to = -1;
    const bool ranged = given("--range");
    if (ranged && !ParseRange(a.Value(QStringLiteral("--range")), from, to)) {
        return UsageError(kName, QStringLiteral("--range must be FROM,TO (sample indices)"));
    }

    CQMDoc doc;
    if (!LoadForCli(a.positional[0], doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    const MeasurementRecord& record = doc.record();
    switch (format) {
    case Format::Csv: {
        const std::int64_t count = ExportableSampleCount(record);
        if (!ranged) {
            to = count - 1;
        } else if (from < 0 || to < from || to >= count) {
            return UsageError(kName, QStringLiteral("--range %1,%2 is outside the samples 0 to "
                                                    "%3 (FROM first, both inclusive)")
                                         .arg(from)
                                         .arg(to)
                                         .arg(count - 1));
        }
        return WriteCsv(out, [&](const ExportWriter& write) {
            return WriteSamplesCsv(record, doc.display(), unit, from, to, write);
        });
    }
    case Format::SpectrumCsv:
        if (!record.header.IsSpectralCapture()) {
            PrintError(QStringLiteral("%1 is not a 256-samples-per-second measurement: it has "
                                      "no spectrum.")
                           .arg(a.positional[0]));
            return kExitInput;
        }
        return WriteCsv(out, [&](const ExportWriter& write) {
            return WriteSpectrumCsv(doc.display(), unit, write);
        });
    case Format::Svg:
    case Format::Png:
        break;
    }

    CliView cliView(doc, size);
    CQMView& view = cliView.view();
    // The picture is the graph alone, without the summary strip's band.
    view.SetSummaryVisible(false);
    if (a.Has(QStringLiteral("--frequency")) &&
        !cliView.ShowFrequencyDomain(a.positional[0], error)) {
        PrintError(error);
        return kExitInput;
    }
    cliView.RunDeferredZoomResets();
    (void)view.grab();
    const bool saved = format == Format::Svg
                           ? ExportGraphSvg(view, size, out, &error)
                           : ExportGraphPng(view, size, static_cast<int>(scale), out, &error);
    if (!saved) {
        PrintError(error);
        return kExitInput;
    }
    return kExitOk;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = kName,
    .help = "Writes the samples or the spectrum as CSV, or the graph as SVG or PNG.",
    .options = {CliPositional("FILE", "The document."),
                CliPositional("OUT", "The file to write; - writes a CSV table to standard output."),
                CliValue("--format", "csv|spectrum-csv|svg|png",
                         "csv (the default): the samples; spectrum-csv: the spectrum of a record "
                         "of 256 samples per second; svg, png: the graph as the view draws it."),
                CliValue("--units", "g|m/s2", "The unit of the CSV tables (default g)."),
                CliValue("--range", "FROM,TO",
                         "Takes the samples FROM to TO (0-based, inclusive)."),
                CliValue("--size", "WxH", "The size of the graph (default 800x600)."),
                CliValue("--scale", "1|2|3", "The pixel ratio of a PNG (default 1)."),
                CliFlag("--frequency", "Draws the frequency-domain graph.")},
    .run = &RunExport,
});

} // namespace quiver
