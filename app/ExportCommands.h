#pragma once
// The File menu's Export submenu: the samples or the spectrum as CSV and the
// graph as SVG or PNG, each through a save dialog of the prompts. The samples
// dialog carries a check box for the visible range (after a zoom) or the whole
// record; the last choice is kept in the settings' own export section. The
// files are written by the exporter (reports/Export.h), atomically.
#include "base/Prompts.h"

#include <QString>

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

private:
    FileDialogRequest Request(const QString& title, const QString& filter,
                              const QString& suffix) const;
    void Remember(const QString& path);
    bool Report(bool saved, const QString& error);

    FrameContext& frame_;
    QString lastFolder_;
};

} // namespace quiver
