#pragma once
// The File menu's Export submenu: the samples or the spectrum as CSV and the
// graph as SVG or PNG, each through a save dialog of the prompts that proposes
// the document's name with the export's suffix and starts in the folder of the
// last export. The samples dialog carries a check box for the visible range
// and the unit; the spectrum dialog the unit; the PNG dialog the size and the
// scale; both picture dialogs the white band. The choices and the folder are
// kept in the settings' own export section. The files are written by the
// exporter (reports/Export.h), atomically.
#include "analysis/Analysis.h"
#include "app/SpectrumExport.h"
#include "base/Prompts.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quiver {

class FrameContext;

class ExportCommands {
public:
    explicit ExportCommands(FrameContext& frame) : frame_(frame) {}
    ExportCommands(const ExportCommands&) = delete;
    ExportCommands& operator=(const ExportCommands&) = delete;

    // Each true when a file was written.
    bool SamplesCsv();
    bool SpectrumCsv();
    bool GraphSvg();
    bool GraphPng();

    // The name of the shown document's file without its folder and suffix,
    // empty for a record that came from no file (then a name of the time).
    std::function<QString()> documentName;
    // The options of the spectrum the Analysis window shows while it is open;
    // nothing otherwise (the export then takes the analysis's defaults).
    std::function<std::optional<AnalysisOptions>()> shownAnalysisOptions;
    // Whether the open Analysis window shows densities (the table then holds
    // the density too); unset or false: amplitudes.
    std::function<bool()> shownDensity;
    // What the open Analysis window shows of a record's captures (the average
    // since its Reset, the peak hold); nothing otherwise.
    std::function<std::optional<ShownCaptures>()> shownCaptures;
    // The samples the open Analysis window's spectrum is of while it shows the
    // visible range only; nothing otherwise.
    std::function<std::optional<SampleRun>()> shownRange;
    // The Analysis window's reference document while it shows one: its record
    // and sampling interval, for the spectrum table's reference columns.
    struct Reference {
        std::shared_ptr<const MeasurementRecord> record;
        double sampleIntervalSeconds = 0.0;
        QString name;
    };
    std::function<std::optional<Reference>()> shownReference;

private:
    // The proposed name is the document's (or Save's) with `tail` and `suffix`.
    FileDialogRequest Request(const QString& title, const QString& filter, const QString& suffix,
                              const QString& tail = {}) const;
    void Remember(const QString& path);
    bool Report(bool saved, const QString& error);
    int UnitIndex() const;

    FrameContext& frame_;
};

} // namespace quiver
