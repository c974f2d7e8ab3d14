#include "app/DocumentCommands.h"

#include "app/DocumentFiles.h"
#include "app/FrameContext.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "document/DocumentFormat.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "reports/TextReport.h"
#include "ui/graph/QMView.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <new>

namespace quiver {

namespace {

constexpr int kZoomResetDelayMs = 50;

const QString kSaveQuestion =
    QStringLiteral("Do you want to save the existing graph data before continuing?");
const QString kCloseQuestion = QStringLiteral("Do you want to save the data before closing?");

// The wait cursor for the length of a file operation.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

QByteArray DocumentCommands::DocumentBytes() const {
    const CQMDoc& doc = frame_.doc();
    // The setting of our own leaves the readings out: the classic form.
    return WriteDocument(doc.record(), doc.display().shownCount,
                         frame_.settings().keepReadings ? DocumentForm::WithReadings
                                                        : DocumentForm::Classic);
}

DocumentCommands::DocumentCommands(FrameContext& frame) : frame_(frame) {
    zoomResetTimer_.setInterval(kZoomResetDelayMs);
    QObject::connect(&zoomResetTimer_, &QTimer::timeout, [this] { OnZoomResetTimer(); });
    // Any other new record (an acquisition, the previous measurement) has no file.
    QObject::connect(&frame_.doc(), &CQMDoc::recordReplaced, &zoomResetTimer_, [this] {
        if (!loading_) {
            documentName_.clear();
        }
    });
}

void DocumentCommands::Named(const QString& path) {
    documentName_ = QFileInfo(path).completeBaseName();
}

void DocumentCommands::SavePromptA() {
    if (frame_.doc().display().shownCount > 0 &&
        frame_.prompts().AskYesNo(kSaveQuestion, PromptIcon::Question)) {
        Save();
    }
}

void DocumentCommands::SavePromptD() {
    FrameFlags& flags = frame_.flags();
    if (frame_.doc().display().shownCount > 0 && flags.unsavedAcquisition &&
        flags.downloadPromptArmed) {
        if (frame_.prompts().AskYesNo(kSaveQuestion, PromptIcon::Question)) {
            Save();
        }
        flags.unsavedAcquisition = false;
        flags.downloadPromptArmed = false;
    }
}

void DocumentCommands::SavePromptO() {
    FrameFlags& flags = frame_.flags();
    if (frame_.doc().display().shownCount > 0 && flags.unsavedAcquisition &&
        flags.openPromptArmed) {
        if (frame_.prompts().AskYesNo(kSaveQuestion, PromptIcon::None)) {
            Save();
        }
        flags.unsavedAcquisition = false;
        flags.openPromptArmed = false;
    }
}

std::optional<QString> DocumentCommands::AskFile(FileDialogRequest request) {
    // The dialogs start in the folder of the last file chosen.
    request.directory = lastFolder_;
    std::optional<QString> chosen = frame_.prompts().AskFileName(request);
    if (chosen) {
        lastFolder_ = QFileInfo(*chosen).absolutePath();
    }
    return chosen;
}

bool DocumentCommands::Save() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = QStringLiteral("DataLogger Files (*.Quiver *.xls)");
    request.defaultSuffix = QStringLiteral("Quiver");
    request.initialName = SaveInitialName(frame_.clock().Now());
    request.confirmOverwrite = true;
    const std::optional<QString> chosen = AskFile(request);
    if (!chosen) {
        return false;
    }
    const CQMDoc& doc = frame_.doc();
    QString error;
    bool saved = false;
    {
        const WaitCursor wait;
        try {
            // The report is streamed into its file, never held whole.
            saved = SaveFilePair(
                DocumentPathFor(*chosen),
                [this](QIODevice& out) {
                    const QByteArray bytes = DocumentBytes();
                    return out.write(bytes) == bytes.size();
                },
                ReportPathFor(*chosen),
                [&doc](QIODevice& out) {
                    return WriteTextReport(out, doc.record(), doc.display());
                },
                &error);
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Cannot write %1: there is not enough memory.")
                        .arg(QFileInfo(DocumentPathFor(*chosen)).absoluteFilePath());
        }
    }
    if (!saved) {
        frame_.prompts().ShowMessage(error, PromptIcon::Error);
        return false;
    }
    Named(DocumentPathFor(*chosen));
    // A save that was killed between its two renames left the old document
    // under a hidden name; it may be the only copy, so it is named, never removed.
    for (const QString& kept : KeptCopiesLeftBeside(DocumentPathFor(*chosen))) {
        frame_.prompts().ShowMessage(
            QStringLiteral("An earlier save of this document was interrupted; its old content "
                           "is kept as %1.")
                .arg(kept),
            PromptIcon::Warning);
    }
    FrameFlags& flags = frame_.flags();
    flags.unsavedAcquisition = false;
    flags.openPromptArmed = false;
    flags.downloadPromptArmed = false;
    return true;
}

void DocumentCommands::Open() {
    SavePromptO();
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.filter = QStringLiteral("DataLogger Files (*.Quiver)");
    request.defaultSuffix = QStringLiteral("Quiver");
    const std::optional<QString> chosen = AskFile(request);
    if (!chosen) {
        return;
    }
    if (LoadFile(*chosen)) {
        // The zoom is reset once the views have taken the new record in.
        zoomResetTimer_.start();
    }
}

bool DocumentCommands::LoadFile(const QString& path) {
    QString error;
    DocumentReadStatus status = DocumentReadStatus::IoError;
    {
        const WaitCursor wait;
        loading_ = true;
        status = LoadDocumentFile(path, frame_.doc(), frame_.prompts(), &error);
        loading_ = false;
    }
    if (status == DocumentReadStatus::Ok) {
        Named(path);
    }
    // A record that stays on screen after a failed read would pass for the
    // file's, so the failure is told; "Invalid Format!" was shown already and
    // an empty file changes nothing.
    if ((status == DocumentReadStatus::IoError || status == DocumentReadStatus::Truncated ||
         status == DocumentReadStatus::TooLarge) &&
        !error.isEmpty()) {
        frame_.prompts().ShowMessage(error, PromptIcon::Warning);
    }
    return status == DocumentReadStatus::Ok;
}

bool DocumentCommands::OpenDocumentDirect(const QString& path) {
    const bool loaded = LoadFile(path);
    frame_.RefreshCommandStates();
    return loaded;
}

void DocumentCommands::OpenDirect() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.filter = QStringLiteral("DataLogger Files (*.Quiver)");
    request.defaultSuffix = QStringLiteral("Quiver");
    if (const std::optional<QString> path = AskFile(request)) {
        OpenDocumentDirect(*path);
    }
}

void DocumentCommands::SaveDocumentDirect() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = QStringLiteral("DataLogger Files (*.Quiver)");
    request.defaultSuffix = QStringLiteral("Quiver");
    request.initialName = QStringLiteral("Datalogger");
    const std::optional<QString> chosen = AskFile(request);
    if (!chosen) {
        return;
    }
    QString error;
    bool saved = false;
    {
        const WaitCursor wait;
        try {
            saved = SaveFileAtomically(*chosen, DocumentBytes(), &error);
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Cannot write %1: there is not enough memory.")
                        .arg(QFileInfo(*chosen).absoluteFilePath());
        }
    }
    if (!saved) {
        frame_.prompts().ShowMessage(error, PromptIcon::Error);
        return;
    }
    Named(*chosen);
}

bool DocumentCommands::SaveCaptures(const MeasurementRecord& captures) {
    if (captures.samples.empty()) {
        return false;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = QStringLiteral("DataLogger Files (*.Quiver)");
    request.defaultSuffix = QStringLiteral("Quiver");
    request.initialName = QStringLiteral("Captures");
    request.confirmOverwrite = true;
    const std::optional<QString> chosen = AskFile(request);
    if (!chosen) {
        return false;
    }
    QString error;
    bool saved = false;
    {
        const WaitCursor wait;
        try {
            const QByteArray bytes =
                WriteDocument(captures, static_cast<std::int32_t>(captures.samples.size()),
                              frame_.settings().keepReadings ? DocumentForm::WithReadings
                                                             : DocumentForm::Classic);
            saved = SaveFileAtomically(*chosen, bytes, &error);
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Cannot write %1: there is not enough memory.")
                        .arg(QFileInfo(*chosen).absoluteFilePath());
        }
    }
    if (!saved) {
        frame_.prompts().ShowMessage(error, PromptIcon::Error);
    }
    return saved;
}

void DocumentCommands::LoadPreviousMeasurement() {
    bool loaded = false;
    {
        const WaitCursor wait;
        loaded = quiver::LoadPreviousMeasurement(frame_.doc(), frame_.prompts());
    }
    if (loaded) {
        zoomResetTimer_.start();
    }
}

void DocumentCommands::AskSaveBeforeClosing() {
    FrameFlags& flags = frame_.flags();
    if (frame_.doc().display().shownCount > 1 && flags.unsavedAcquisition &&
        flags.openPromptArmed) {
        if (frame_.prompts().AskYesNo(kCloseQuestion, PromptIcon::Question)) {
            Save();
            flags.unsavedAcquisition = false;
            flags.openPromptArmed = false;
        }
    }
}

void DocumentCommands::OnZoomResetTimer() {
    zoomResetTimer_.stop();
    frame_.view().ResetZoomDeferred();
    frame_.RefreshCommandStates();
}

} // namespace quiver
