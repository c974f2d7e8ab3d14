// quiverscope-cli export FILE OUT [--format csv|spectrum-csv|svg|png] [--units g|m/s2]
//                        [--range FROM,TO] [--kind amplitude|psd] [--window W]
//                        [--segment N] [--overlap F] [--capture N]
//                        [--size WxH] [--scale S] [--frequency] [--white-band]
//
// Writes every sample or the analysis spectrum as CSV (OUT "-" is standard
// output) or the graph as SVG or PNG, through the exporter the window's Export
// menu uses. The file is written under a temporary name and renamed once
// complete.
#include "cli/CliCommon.h"
#include "cli/CliView.h"

#include "app/SpectrumExport.h"
#include "document/CaptureTimes.h"

#include "base/AtomicFile.h"
#include "base/NumberFormat.h"
#include "document/QMDoc.h"
#include "reports/Export.h"
#include "ui/graph/QMView.h"

#include <QFile>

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

// The spectrum options, shared with analyze: false with a usage sentence.
bool ReadSpectrumOptions(const CliArgs& a, SpectrumExportOptions& o, QString& error) {
    const QString kind = a.Value(QStringLiteral("--kind"), QStringLiteral("amplitude"));
    if (kind != QLatin1String("amplitude") && kind != QLatin1String("psd")) {
        error = QStringLiteral("--kind must be amplitude or psd");
        return false;
    }
    o.kind = kind == QLatin1String("psd") ? SpectrumKind::Density : SpectrumKind::Amplitude;
    const auto window =
        WindowFromName(a.Value(QStringLiteral("--window"), QStringLiteral("hann")).toStdString());
    if (!window) {
        error = QStringLiteral("--window takes rect, hann or flattop");
        return false;
    }
    o.analysis.window = *window;
    if (a.values.count(QStringLiteral("--segment")) != 0) {
        std::int64_t segment = 0;
        if (!ParseInt(a.Value(QStringLiteral("--segment")).toStdString(), segment) || segment < 1 ||
            segment > static_cast<std::int64_t>(kMaxAnalysisSegment)) {
            error = QStringLiteral("--segment takes a number of points from 1 to 65536");
            return false;
        }
        o.analysis.segment = static_cast<std::size_t>(segment);
    }
    if (a.values.count(QStringLiteral("--overlap")) != 0 &&
        (!ParseDouble(a.Value(QStringLiteral("--overlap")).toStdString(), o.analysis.overlap) ||
         !(o.analysis.overlap >= 0.0 && o.analysis.overlap < 1.0))) {
        error = QStringLiteral("--overlap takes a fraction from 0 up to, but not including, 1");
        return false;
    }
    if (a.values.count(QStringLiteral("--capture")) != 0) {
        std::int64_t capture = 0;
        if (!ParseInt(a.Value(QStringLiteral("--capture")).toStdString(), capture) || capture < 0) {
            error = QStringLiteral("--capture takes a capture number from 0");
            return false;
        }
        o.capture = static_cast<std::size_t>(capture);
    }
    return true;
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
    const bool spectrum = format == Format::SpectrumCsv;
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
          onlyFor("--frequency", !csv, "svg and png"), onlyFor("--white-band", !csv, "svg and png"),
          onlyFor("--kind", spectrum, "spectrum-csv"),
          onlyFor("--window", spectrum, "spectrum-csv"),
          onlyFor("--segment", spectrum, "spectrum-csv"),
          onlyFor("--overlap", spectrum, "spectrum-csv"),
          onlyFor("--capture", spectrum, "spectrum-csv")}) {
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
    if (format == Format::Png && !PictureSizeAllowed(size * static_cast<int>(scale), &error)) {
        return UsageError(kName, error);
    }
    std::int64_t from = 0;
    std::int64_t to = -1;
    const bool ranged = given("--range");
    if (ranged && !ParseRange(a.Value(QStringLiteral("--range")), from, to)) {
        return UsageError(kName, QStringLiteral("--range must be FROM,TO (sample indices)"));
    }
    SpectrumExportOptions spectrumOptions;
    spectrumOptions.analysis.units =
        unit == ExportUnit::G ? AccelerationUnit::G : AccelerationUnit::MetersPerSecondSquared;
    if (spectrum && !ReadSpectrumOptions(a, spectrumOptions, error)) {
        return UsageError(kName, error);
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
        } else if (count == 0) {
            PrintError(QStringLiteral("%1 has no samples: there is no range to export.")
                           .arg(a.positional[0]));
            return kExitInput;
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
    case Format::SpectrumCsv: {
        const SpectrumExport table =
            BuildSpectrumExport(record, doc.display().sampleInterval, spectrumOptions);
        switch (table.status) {
        case SpectrumExportStatus::Ok:
            break;
        case SpectrumExportStatus::NoCapture:
            return UsageError(kName, QStringLiteral("--capture %1 is beyond the %2 captures of %3 "
                                                    "(counted from 0)")
                                         .arg(*spectrumOptions.capture)
                                         .arg(CaptureCount(record))
                                         .arg(a.positional[0]));
        case SpectrumExportStatus::Analysis:
            switch (table.analysis) {
            case AnalysisStatus::NoSamples:
                PrintError(QStringLiteral("%1 holds no samples: it has no spectrum.")
                               .arg(a.positional[0]));
                return kExitInput;
            case AnalysisStatus::NoSampleRate:
                PrintError(QStringLiteral("%1 has no sampling interval: it has no spectrum.")
                               .arg(a.positional[0]));
                return kExitInput;
            case AnalysisStatus::BadSegment:
                return UsageError(kName,
                                  QStringLiteral("--segment is longer than the %1 samples analysed")
                                      .arg(SpectralRun(record).size()));
            default:
                return UsageError(kName, QStringLiteral("--overlap is outside [0, 1)"));
            }
        }
        return WriteCsv(
            out, [&](const ExportWriter& write) { return WriteSpectrumCsv(table.columns, write); });
    }
    case Format::Svg:
    case Format::Png:
        break;
    }

    const QSize pixels = format == Format::Png ? size * static_cast<int>(scale) : size;
    if (!MemoryHoldsPictures(size, format == Format::Png ? pixels : QSize(), pixels, error)) {
        PrintError(error);
        return kExitInput;
    }
    const PictureWarningGuard guard;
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
    PictureOptions picture;
    picture.whiteBand = a.Has(QStringLiteral("--white-band"));
    const PictureResult saved =
        format == Format::Svg
            ? ExportGraphSvg(view, size, picture, out, &error)
            : ExportGraphPng(view, size, static_cast<int>(scale), picture, out, &error);
    if (guard.Warned() && saved != PictureResult::TooLarge) {
        // A picture of the view could not be allocated after all.
        if (saved == PictureResult::Ok) {
            QFile::remove(out);
        }
        PrintError(NotEnoughMemoryForPicture(pixels));
        return kExitInput;
    }
    switch (saved) {
    case PictureResult::Ok:
        return kExitOk;
    case PictureResult::TooLarge:
        return UsageError(kName, error);
    case PictureResult::Failed:
        break;
    }
    PrintError(error);
    return kExitInput;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = kName,
    .help = "Writes every sample or the analysis spectrum as CSV, or the graph as SVG or PNG.",
    .options = {CliPositional("FILE", "The document."),
                CliPositional("OUT", "The file to write; - writes a CSV table to standard output."),
                CliValue("--format", "csv|spectrum-csv|svg|png",
                         "csv (the default): every sample, with a capture column for "
                         "256-per-second records; spectrum-csv: the analysis spectrum from 0 Hz "
                         "to Nyquist; svg, png: the graph as the view draws it."),
                CliValue("--units", "g|m/s2", "The unit of the CSV tables (default g)."),
                CliValue("--range", "FROM,TO",
                         "Takes the samples FROM to TO (0-based, inclusive)."),
                CliValue("--kind", "amplitude|psd",
                         "spectrum-csv: peak amplitude (the default) or the power spectral "
                         "density."),
                CliValue("--window", "rect|hann|flattop",
                         "spectrum-csv: the window, as analyze takes it (default hann)."),
                CliValue("--segment", "N",
                         "spectrum-csv: the segment length, as analyze takes it."),
                CliValue("--overlap", "F", "spectrum-csv: the overlap, as analyze takes it."),
                CliValue("--capture", "N",
                         "spectrum-csv: capture N alone (0-based) instead of the average over the "
                         "captures."),
                CliValue("--size", "WxH",
                         "The size of the graph (default 800x600), sides from 1 to 8192; times "
                         "the scale at most 16384 pixels a side and 100 million in all."),
                CliValue("--scale", "1|2|3", "The pixel ratio of a PNG (default 1)."),
                CliFlag("--frequency", "Draws the frequency-domain graph."),
                CliFlag("--white-band", "Keeps the printed page's white band in a picture.")},
    .run = &RunExport,
});

} // namespace quiver
