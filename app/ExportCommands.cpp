#include "app/ExportCommands.h"

#include "app/FrameContext.h"
#include "base/AtomicFile.h"
#include "base/Settings.h"
#include "document/QMDoc.h"
#include "reports/Export.h"
#include "ui/graph/QMView.h"

#include <QFileInfo>

#include <algorithm>

namespace quiver {

FileDialogRequest ExportCommands::Request(const QString& title, const QString& filter,
                                          const QString& suffix) const {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = title;
    request.filter = filter;
    request.defaultSuffix = suffix;
    request.directory = lastFolder_;
    return request;
}

void ExportCommands::Remember(const QString& path) {
    lastFolder_ = QFileInfo(path).absolutePath();
}

bool ExportCommands::Report(bool saved, const QString& error) {
    if (!saved) {
        frame_.prompts().ShowMessage(error, PromptIcon::Warning);
    }
    return saved;
}

bool ExportCommands::SamplesCsv() {
    FileDialogRequest request = Request(QStringLiteral("Export Samples as CSV"),
                                        QStringLiteral("CSV Files (*.csv)"), QStringLiteral("csv"));
    request.optionText = QStringLiteral("Only the visible range");
    Settings& settings = frame_.settings();
    const std::optional<FileChoice> choice = frame_.prompts().AskFileNameWithOption(
        request, settings.exportVisibleRange.value_or(false));
    if (!choice) {
        return false;
    }
    Remember(choice->path);
    settings.exportVisibleRange = choice->optionChecked;
    const MeasurementRecord& record = frame_.doc().record();
    const DisplayState& d = frame_.doc().display();
    const std::int64_t last = ExportableSampleCount(record) - 1;
    std::int64_t from = 0;
    std::int64_t to = last;
    // The visible range is a range of samples in the time-domain graph only.
    if (choice->optionChecked && !d.frequencyView) {
        from = std::clamp<std::int64_t>(std::int64_t{d.firstIndex} - 1, 0,
                                        std::max<std::int64_t>(last, 0));
        to = std::clamp<std::int64_t>(std::int64_t{d.lastIndex} - 1, from, last);
    }
    QString error;
    const bool saved = WriteFileAtomically(
        choice->path,
        [&](QIODevice& out) {
            return WriteSamplesCsv(record, d, ExportUnit::G, from, to, DeviceWriter(out));
        },
        &error);
    return Report(saved, error);
}

bool ExportCommands::SpectrumCsv() {
    const std::optional<QString> path = frame_.prompts().AskFileName(
        Request(QStringLiteral("Export Spectrum as CSV"), QStringLiteral("CSV Files (*.csv)"),
                QStringLiteral("csv")));
    if (!path) {
        return false;
    }
    Remember(*path);
    QString error;
    const DisplayState& d = frame_.doc().display();
    const bool saved = WriteFileAtomically(
        *path,
        [&](QIODevice& out) { return WriteSpectrumCsv(d, ExportUnit::G, DeviceWriter(out)); },
        &error);
    return Report(saved, error);
}

bool ExportCommands::GraphSvg() {
    const std::optional<QString> path = frame_.prompts().AskFileName(
        Request(QStringLiteral("Export Graph as SVG"), QStringLiteral("SVG Files (*.svg)"),
                QStringLiteral("svg")));
    if (!path) {
        return false;
    }
    Remember(*path);
    QString error;
    CQMView& view = frame_.view();
    return Report(ExportGraphSvg(view, view.size(), *path, &error), error);
}

bool ExportCommands::GraphPng() {
    const std::optional<QString> path = frame_.prompts().AskFileName(
        Request(QStringLiteral("Export Graph as PNG"), QStringLiteral("PNG Files (*.png)"),
                QStringLiteral("png")));
    if (!path) {
        return false;
    }
    Remember(*path);
    QString error;
    CQMView& view = frame_.view();
    // At the screen's pixel ratio, so that the picture is as sharp as the view.
    const int scale = std::clamp(static_cast<int>(view.devicePixelRatioF() + 0.5), 1, 3);
    return Report(ExportGraphPng(view, view.size(), scale, *path, &error), error);
}

} // namespace quiver
