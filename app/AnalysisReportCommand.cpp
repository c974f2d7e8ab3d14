#include "app/AnalysisReportCommand.h"

#include "analysis/AnalysisReport.h"
#include "app/DocumentFiles.h"
#include "app/FrameContext.h"
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/Prompts.h"
#include "base/Settings.h"
#include "base/Version.h"
#include "document/QMDoc.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>

#include <array>

namespace quiver {

namespace {

constexpr const char* kPageKeys[] = {"cover", "graph", "analysis", "events", "verdicts", "method"};
constexpr const char* kPageLabels[] = {"Cover",  "Time graph", "Analysis",
                                       "Events", "Verdicts",   "Method"};
// The standards the dialog offers (a profile needs a file: the command line).
constexpr std::array<Standard, 3> kStandards = {Standard::WholeBody, Standard::Machine,
                                                Standard::Structure};
constexpr const char* kStandardLabels[] = {"Verdict: whole-body vibration",
                                           "Verdict: machine severity zones",
                                           "Verdict: structural vibration"};
constexpr const char* kClasses[] = {"I", "II", "III", "IV"};

bool Listed(const std::string& list, const std::string& name) {
    return (',' + list + ',').find(',' + name + ',') != std::string::npos;
}

} // namespace

bool ExportAnalysisReport(FrameContext& frame, const QString& documentName) {
    std::map<std::string, std::string>& kept = frame.settings().analysisReport;
    const auto value = [&](const char* key, const std::string& fallback = {}) {
        const auto it = kept.find(key);
        return it == kept.end() ? fallback : it->second;
    };
    const std::string pages = value("Pages", ReportPagesText(kReportAllPages));
    const std::string standards = value("Standards");
    int classIndex = 1;
    for (int i = 0; i < 4; ++i) {
        if (value("Class") == kClasses[i]) {
            classIndex = i;
        }
    }
    const bool letterByLocale = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    const std::string paper = value("Paper", letterByLocale ? "letter" : "a4");

    std::vector<DialogField> fields = {
        DialogField::Text(QStringLiteral("Title"), QString::fromStdString(value("Title"))),
        DialogField::Text(QStringLiteral("Site"), QString::fromStdString(value("Site"))),
        DialogField::Text(QStringLiteral("Object"), QString::fromStdString(value("Object"))),
        DialogField::Text(QStringLiteral("Notes"), QString::fromStdString(value("Notes"))),
    };
    for (std::size_t i = 0; i < kStandards.size(); ++i) {
        fields.push_back(
            DialogField::Check(QString::fromLatin1(kStandardLabels[i]),
                               Listed(standards, std::string(StandardName(kStandards[i])))));
    }
    fields.push_back(
        DialogField::Choice(QStringLiteral("Machine class"), {"I", "II", "III", "IV"}, classIndex));
    for (int i = 0; i < 6; ++i) {
        fields.push_back(
            DialogField::Check(QStringLiteral("Page: ") + QString::fromLatin1(kPageLabels[i]),
                               Listed(pages, kPageKeys[i])));
    }
    fields.push_back(
        DialogField::Choice(QStringLiteral("Paper"), {"A4", "Letter"}, paper == "letter" ? 1 : 0));

    CQMDoc& doc = frame.doc();
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("Export Analysis Report");
    request.filter = QStringLiteral("PDF Files (*.pdf)");
    request.defaultSuffix = QStringLiteral("pdf");
    const QString base = documentName.isEmpty()
                             ? QFileInfo(SaveInitialName(frame.clock().Now())).completeBaseName()
                             : documentName;
    request.initialName = base + QStringLiteral(".pdf");
    request.directory = QFile::decodeName(QByteArray::fromStdString(frame.settings().exportFolder));
    const std::optional<FileFieldsChoice> choice =
        frame.prompts().AskFileNameWithFields(request, fields);
    if (!choice) {
        return false;
    }
    const auto text = [&](std::size_t i) {
        return i < choice->texts.size() ? choice->texts[i] : QString();
    };
    AnalysisReportOptions o;
    o.title = text(0);
    o.site = text(1);
    o.object = text(2);
    o.notes = text(3);
    std::size_t at = 4;
    std::string chosenStandards;
    for (const Standard standard : kStandards) {
        if (choice->values.at(at++) != 0) {
            AssessOptions a;
            a.standard = standard;
            chosenStandards +=
                (chosenStandards.empty() ? "" : ",") + std::string(StandardName(standard));
            o.standards.push_back(a);
        }
    }
    const int chosenClass = std::clamp(choice->values.at(at++), 0, 3);
    for (AssessOptions& a : o.standards) {
        a.category = static_cast<MachineCategory>(chosenClass);
    }
    o.pages = 0;
    for (unsigned i = 0; i < 6; ++i) {
        if (choice->values.at(at++) != 0) {
            o.pages |= 1u << i;
        }
    }
    o.letter = choice->values.at(at++) == 1;
    kept["Title"] = o.title.toStdString();
    kept["Site"] = o.site.toStdString();
    kept["Object"] = o.object.toStdString();
    kept["Notes"] = o.notes.toStdString();
    kept["Standards"] = chosenStandards;
    kept["Class"] = kClasses[chosenClass];
    kept["Pages"] = ReportPagesText(o.pages);
    kept["Paper"] = o.letter ? "letter" : "a4";
    if (o.pages == 0) {
        frame.prompts().ShowMessage(QStringLiteral("Choose at least one page for the report."),
                                    PromptIcon::Warning);
        return false;
    }
    o.documentName = base + QStringLiteral(".Quiver");
    o.programVersion = kVersion;
    o.reportTimeMs = frame.clock().NowMs();
    // Progress for long records, with Cancel: shown once the report takes
    // longer than half a second.
    QProgressDialog progress(QStringLiteral("Writing the analysis report..."),
                             QStringLiteral("Cancel"), 0, 1, &frame.mainWindow());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    o.progress = [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    QString error;
    QString reportError;
    bool made = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const bool saved = WriteFileAtomically(
        choice->path,
        [&](QIODevice& out) {
            made = WriteAnalysisReport(out, doc.record(), doc.display(), o, &reportError);
            return made;
        },
        &error);
    QApplication::restoreOverrideCursor();
    progress.reset();
    if (!made) {
        // A cancel is the user's own choice: nothing to tell.
        if (reportError != QLatin1String(kAnalysisReportCancelled)) {
            frame.prompts().ShowMessage(reportError, PromptIcon::Warning);
        }
        return false;
    }
    if (!saved) {
        frame.prompts().ShowMessage(error, PromptIcon::Warning);
    }
    return saved;
}

} // namespace quiver
