// File > Export > Analysis Report (PDF)...: the dialog's fields, the PDF
// written with the pages, standards and paper chosen, the choices kept in the
// settings' own section and proposed again, and a write that fails.
#include "app/CommandIds.h"
#include "document/QMDoc.h"
#include "support/MainFrameFixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quiver {
namespace {

using test::MainFrameTest;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString PdfInfo(const QString& path) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) {
        return {};
    }
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(MainFrameTest, AnalysisReportWritesTheChosenPagesAndKeepsTheChoices) {
    EXPECT_FALSE(frame->action(cmd::kExportAnalysisReport)->isEnabled())
        << "nothing to report on the start screen";
    ShowAcquisition(40);
    frame->doc().SetDisplayMode(DisplayMode::Graph);
    frame->RefreshCommandStates();
    ASSERT_TRUE(frame->action(cmd::kExportAnalysisReport)->isEnabled());
    frame->settings().analysisReport["Title"] = "Pump 3";

    // Fields: title, site, object, notes; three standards; the class; six
    // pages; the paper. Machine, class III, cover + verdicts + method, Letter.
    prompts.fileAnswers = {Path("report.pdf"), Path("again.pdf")};
    prompts.fieldAnswers = {{0, 0, 0, 0, 0, 1, 0, 2, 1, 0, 0, 0, 1, 1, 1}};
    frame->RunCommand(cmd::kExportAnalysisReport);
    ASSERT_EQ(prompts.fieldsShown.size(), 1u);
    const std::vector<DialogField>& first = prompts.fieldsShown[0];
    ASSERT_EQ(first.size(), 15u);
    EXPECT_EQ(first[0].kind, DialogField::Kind::Text);
    EXPECT_EQ(first[0].text, QStringLiteral("Pump 3"));
    EXPECT_EQ(first[7].value, 1) << "class II until chosen";
    EXPECT_EQ(first[8].value, 1) << "every page until chosen";
    EXPECT_TRUE(ReadAll(Path("report.pdf")).startsWith("%PDF-"));
    if (const QString info = PdfInfo(Path("report.pdf")); !info.isEmpty()) {
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +3\n"))))
            << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("612 x 792"))) << "Letter";
    }

    frame->RunCommand(cmd::kExportAnalysisReport);
    ASSERT_EQ(prompts.fieldsShown.size(), 2u);
    const std::vector<DialogField>& again = prompts.fieldsShown[1];
    EXPECT_EQ(again[4].value, 0);
    EXPECT_EQ(again[5].value, 1) << "machine kept";
    EXPECT_EQ(again[7].value, 2) << "class III kept";
    EXPECT_EQ(again[9].value, 0) << "no time graph";
    EXPECT_EQ(again[14].value, 1) << "Letter kept";

    const QString missing = Path("no/folder/r.pdf");
    prompts.fileAnswers = {missing};
    frame->RunCommand(cmd::kExportAnalysisReport);
    EXPECT_FALSE(QFile::exists(missing));
    ASSERT_FALSE(prompts.Messages().isEmpty());
    EXPECT_TRUE(prompts.Messages().back().startsWith("Cannot write"))
        << prompts.Messages().back().toStdString();

    frame->RequestClose();
    const QByteArray ini = ReadAll(SettingsPath());
    EXPECT_TRUE(ini.contains("[AnalysisReport]")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Standards=machine\n")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Pages=cover,verdicts,method\n")) << ini.toStdString();
}

} // namespace
} // namespace quiver
