#pragma once
// The document commands of the main window: Save (the document with its text
// report), Open, Ctrl+O and Ctrl+S (the document alone, without prompts), the
// previous measurement, the three save prompts the frame runs before an
// acquisition or an open, and the save question at close. Owns the zoom reset
// timer, which resets the zoom once the views have taken a loaded record in.
#include "base/Prompts.h"

#include <QString>
#include <QTimer>

#include <optional>

namespace quiver {

class FrameContext;
struct MeasurementRecord;

class DocumentCommands {
public:
    explicit DocumentCommands(FrameContext& frame);
    DocumentCommands(const DocumentCommands&) = delete;
    DocumentCommands& operator=(const DocumentCommands&) = delete;

    // Save prompts A, D and O: ask "Do you want to save the existing graph data
    // before continuing?" when their condition holds; Yes saves first.
    void SavePromptA(); // before Run and the spectral reading
    void SavePromptD(); // before Download
    void SavePromptO(); // before Open

    // Save (32814): the document and its text report through the save dialog.
    // True when both files were written.
    bool Save();
    // Open (32827): prompt O, the open dialog, the load and the deferred zoom reset.
    void Open();
    // Reads `path` into the record without prompts (command line, Ctrl+O).
    // Failures are shown; true when a record was loaded.
    bool OpenDocumentDirect(const QString& path);
    // Ctrl+O: the template's open dialog, then OpenDocumentDirect.
    void OpenDirect();
    // Ctrl+S: the document alone through the template's save dialog.
    void SaveDocumentDirect();
    // "Save captures..." of the Analysis window: `captures` (a spectral record of
    // K x 256 samples with their start times) through the save dialog, with the
    // readings unless the setting leaves them out. True when written; a failure
    // is told.
    bool SaveCaptures(const MeasurementRecord& captures);
    // "Previous Measurement" (32882).
    void LoadPreviousMeasurement();

    // The close question "Do you want to save the data before closing?" when an
    // unsaved acquisition of two samples or more is shown; Yes saves.
    void AskSaveBeforeClosing();

    // The base name (no folder, no suffix) of the file the shown record was
    // opened from or last saved to; empty for a record from no file.
    const QString& documentName() const { return documentName_; }

    // Started after Open and Previous Measurement; its handler resets the zoom.
    QTimer& zoomResetTimer() { return zoomResetTimer_; }
    void OnZoomResetTimer();

private:
    // Loads `path` without prompts; failures are shown. True when a record was loaded.
    bool LoadFile(const QString& path);
    // The document as Save and Ctrl+S write it: with the readings unless the
    // "Keep full-resolution readings in documents" setting is off.
    QByteArray DocumentBytes() const;
    std::optional<QString> AskFile(FileDialogRequest request);

    void Named(const QString& path);

    FrameContext& frame_;
    QString lastFolder_;
    QTimer zoomResetTimer_;
    QString documentName_;
    // While a file is read: the record it replaces keeps the new name.
    bool loading_ = false;
};

} // namespace quiver
