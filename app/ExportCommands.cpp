#include "app/ExportCommands.h"

#include "app/DocumentFiles.h"
#include "app/FrameContext.h"
#include "app/SpectrumExport.h"
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/NativePath.h"
#include "base/Settings.h"
#include "document/QMDoc.h"
#include "reports/Export.h"
#include "ui/graph/QMView.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quiver {

namespace {

const QStringList kUnitChoices = {QStringLiteral("g"), QStringLiteral("m/s\u00B2")};

ExportUnit UnitOf(int index) {
    return index == 1 ? ExportUnit::MetersPerSecond2 : ExportUnit::G;
}

} // namespace

FileDialogRequest ExportCommands::Request(const QString& title, const QString& filter,
                                          const QString& suffix, const QString& tail) const {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = title;
    request.filter = filter;
    request.defaultSuffix = suffix;
    const std::string& folder = frame_.settings().exportFolder;
    request.directory = QFile::decodeName(QByteArray::fromStdString(folder));
    QString name = documentName ? documentName() : QString();
    if (name.isEmpty()) {
        name = QFileInfo(SaveInitialName(frame_.clock().Now())).completeBaseName();
    }
    request.initialName = name + tail + QLatin1Char('.') + suffix;
    return request;
}

void ExportCommands::Remember(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // A folder whose name would break the settings file's lines is not kept.
    if (!folder.contains('\n') && !folder.contains('\r')) {
        frame_.settings().exportFolder = folder.toStdString();
    }
}

bool ExportCommands::Report(bool saved, const QString& error) {
    if (!saved) {
        frame_.prompts().ShowMessage(error, PromptIcon::Warning);
    }
    return saved;
}

int ExportCommands::UnitIndex() const {
    const auto& units = frame_.settings().exportUnits;
    return units && *units == "m/s2" ? 1 : 0;
}

bool ExportCommands::SamplesCsv() {
    FileDialogRequest request = Request(QStringLiteral("Export Samples as CSV"),
                                        QStringLiteral("CSV Files (*.csv)"), QStringLiteral("csv"));
    Settings& settings = frame_.settings();
    const std::optional<FileFieldsChoice> choice = frame_.prompts().AskFileNameWithFields(
        request, {DialogField::Check(QStringLiteral("Only the visible range"),
                                     settings.exportVisibleRange.value_or(false)),
                  DialogField::Choice(QStringLiteral("Units"), kUnitChoices, UnitIndex())});
    if (!choice) {
        return false;
    }
    Remember(choice->path);
    const bool visibleOnly = choice->values.at(0) != 0;
    const ExportUnit unit = UnitOf(choice->values.at(1));
    settings.exportVisibleRange = visibleOnly;
    settings.exportUnits = ExportUnitName(unit);
    const MeasurementRecord& record = frame_.doc().record();
    const DisplayState& d = frame_.doc().display();
    const std::int64_t last = ExportableSampleCount(record) - 1;
    std::int64_t from = 0;
    std::int64_t to = last;
    // The visible range is a range of samples in the time-domain graph only:
    // whatever made it (a drag zoom, a scroll, the axis setup).
    if (visibleOnly && !d.frequencyView) {
        if (const auto shown = frame_.view().ShownSamples()) {
            if (shown->first > shown->last) {
                // Nothing drawn: the table has its head and no rows.
                from = 0;
                to = -1;
            } else {
                from = std::clamp<std::int64_t>(shown->first, 0, std::max<std::int64_t>(last, 0));
                to = std::clamp<std::int64_t>(shown->last, from, last);
            }
        } else {
            // No view on show: the range the display state keeps.
            from = std::clamp<std::int64_t>(std::int64_t{d.firstIndex} - 1, 0,
                                            std::max<std::int64_t>(last, 0));
            to = std::clamp<std::int64_t>(std::int64_t{d.lastIndex} - 1, from, last);
        }
    }
    QString error;
    const bool saved = WriteFileAtomically(
        choice->path,
        [&](QIODevice& out) {
            return WriteSamplesCsv(record, d, unit, from, to, DeviceWriter(out));
        },
        &error);
    return Report(saved, error);
}

bool ExportCommands::SpectrumCsv() {
    // What the Analysis window shows while it is open, its unit first in the dialog.
    SpectrumExportOptions options;
    int unitIndex = UnitIndex();
    if (shownAnalysisOptions) {
        if (const std::optional<AnalysisOptions> shown = shownAnalysisOptions()) {
            options.analysis = *shown;
            unitIndex = shown->units == AccelerationUnit::G ? 0 : 1;
            if (shownDensity && shownDensity()) {
                options.kind = SpectrumKind::Psd;
            }
            if (shownCaptures) {
                options.shown = shownCaptures();
            }
            if (shownRange) {
                options.range = shownRange();
            }
        }
    }
    const std::optional<FileFieldsChoice> choice = frame_.prompts().AskFileNameWithFields(
        // Not the samples table's name: one export does not replace the other.
        Request(QStringLiteral("Export Spectrum as CSV"), QStringLiteral("CSV Files (*.csv)"),
                QStringLiteral("csv"), QStringLiteral("-spectrum")),
        {DialogField::Choice(QStringLiteral("Units"), kUnitChoices, unitIndex)});
    if (!choice) {
        return false;
    }
    Remember(choice->path);
    const ExportUnit unit = UnitOf(choice->values.at(0));
    frame_.settings().exportUnits = ExportUnitName(unit);
    options.analysis.units =
        unit == ExportUnit::G ? AccelerationUnit::G : AccelerationUnit::MetersPerSecondSquared;
    const CQMDoc& doc = frame_.doc();
    const SpectrumExport table =
        BuildSpectrumExport(doc.record(), doc.display().sampleInterval, options);
    if (table.status != SpectrumExportStatus::Ok) {
        return Report(false, QStringLiteral("This measurement has no spectrum to export."));
    }
    SpectrumColumns columns = table.columns;
    // The reference the Analysis window compares with, analysed with the same
    // options; it joins the table only on the same bins.
    if (shownReference) {
        if (const std::optional<Reference> ref = shownReference(); ref && ref->record) {
            // The window analyses the whole reference, without this record's
            // captures or range.
            SpectrumExportOptions whole = options;
            whole.shown.reset();
            whole.range.reset();
            const SpectrumExport other =
                BuildSpectrumExport(*ref->record, ref->sampleIntervalSeconds, whole);
            if (other.status == SpectrumExportStatus::Ok &&
                other.columns.frequencyHz == columns.frequencyHz) {
                columns.reference = other.columns.axes;
                columns.comment += " reference=" + PrintableUtf8(ref->name);
            }
        }
    }
    QString error;
    const bool saved = WriteFileAtomically(
        choice->path, [&](QIODevice& out) { return WriteSpectrumCsv(columns, DeviceWriter(out)); },
        &error);
    return Report(saved, error);
}

bool ExportCommands::GraphSvg() {
    Settings& settings = frame_.settings();
    const std::optional<FileFieldsChoice> choice = frame_.prompts().AskFileNameWithFields(
        Request(QStringLiteral("Export Graph as SVG"), QStringLiteral("SVG Files (*.svg)"),
                QStringLiteral("svg")),
        {DialogField::Check(QStringLiteral("White band above the graph"),
                            settings.exportWhiteBand.value_or(false))});
    if (!choice) {
        return false;
    }
    Remember(choice->path);
    PictureOptions picture;
    picture.whiteBand = choice->values.at(0) != 0;
    settings.exportWhiteBand = picture.whiteBand;
    QString error;
    CQMView& view = frame_.view();
    return Report(ExportGraphSvg(view, view.size(), picture, choice->path, &error) ==
                      PictureResult::Ok,
                  error);
}

bool ExportCommands::GraphPng() {
    Settings& settings = frame_.settings();
    CQMView& view = frame_.view();
    // At the screen's pixel ratio first, so that the picture is as sharp as the view.
    const int screenScale = std::clamp(static_cast<int>(view.devicePixelRatioF() + 0.5), 1, 3);
    const std::optional<FileFieldsChoice> choice = frame_.prompts().AskFileNameWithFields(
        Request(QStringLiteral("Export Graph as PNG"), QStringLiteral("PNG Files (*.png)"),
                QStringLiteral("png")),
        {DialogField::Number(QStringLiteral("Width (pixels)"), view.width(), 1, kMaxPictureSide),
         DialogField::Number(QStringLiteral("Height (pixels)"), view.height(), 1, kMaxPictureSide),
         DialogField::Choice(QStringLiteral("Scale"),
                             {QStringLiteral("1x"), QStringLiteral("2x"), QStringLiteral("3x")},
                             screenScale - 1),
         DialogField::Check(QStringLiteral("White band above the graph"),
                            settings.exportWhiteBand.value_or(false))});
    if (!choice) {
        return false;
    }
    Remember(choice->path);
    const QSize size(choice->values.at(0), choice->values.at(1));
    const int scale = std::clamp(choice->values.at(2) + 1, 1, 3);
    PictureOptions picture;
    picture.whiteBand = choice->values.at(3) != 0;
    settings.exportWhiteBand = picture.whiteBand;
    QString error;
    return Report(ExportGraphPng(view, size, scale, picture, choice->path, &error) ==
                      PictureResult::Ok,
                  error);
}

} // namespace quiver
