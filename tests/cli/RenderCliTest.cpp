// quiverscope-cli render, run as a user would run it.
#include "support/GraphTestSupport.h"

#include "base/Paths.h"
#include "base/SettingsFile.h"
#include "document/DocumentFormat.h"
#include "graph/GraphLayout.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quiver::test {
namespace {

struct CliRun {
    int status = -1;
    QString err;
};

CliRun RunCli(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(QUIVER_CLI_PATH), args);
    process.waitForFinished(60000);
    CliRun r;
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

TEST(RenderCli, WritesThePictureOfTheViewAndTimesPaints) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("noisy.Quiver");
    const MeasurementRecord record = MakeRecord(3000, Noisy);
    ASSERT_TRUE(SaveFileAtomically(doc, WriteDocument(record, 3000)));
    const QString whole = dir.filePath("whole.png");
    const QString zoomed = dir.filePath("zoomed.png");

    const CliRun a = RunCli({"render", doc, whole, "--size", "1000x700"});
    ASSERT_EQ(a.status, 0) << a.err.toStdString();
    const CliRun b = RunCli(
        {"render", doc, zoomed, "--size=1000x700", "--zoom", "500,400,300,300", "--paints", "3"});
    ASSERT_EQ(b.status, 0) << b.err.toStdString();
    EXPECT_TRUE(b.err.contains("median paint: ")) << b.err.toStdString();

    const QImage one(whole), two(zoomed);
    EXPECT_EQ(one.size(), QSize(1000, 700));
    EXPECT_EQ(two.size(), QSize(1000, 700));
    EXPECT_NE(one.convertToFormat(QImage::Format_RGB32), two.convertToFormat(QImage::Format_RGB32))
        << "the zoom drag changed the graph";
    // Without the summary strip the black graph area starts at the top.
    const QString bare = dir.filePath("bare.png");
    ASSERT_EQ(RunCli({"render", doc, bare, "--no-summary"}).status, 0);
    const QImage noStrip(bare);
    EXPECT_EQ(noStrip.size(), QSize(800, 600));
    EXPECT_EQ(noStrip.pixel(5, 100) & 0xffffff, 0u);
    EXPECT_NE(one.pixel(5, 100) & 0xffffff, 0u);
}

// Both drawing commands prepare the view with the values of the settings file,
// read by the one settings reader: a white plot background there is a white
// plot in the picture and on the printed graph page.
TEST(RenderCli, RenderAndPrintDrawWithTheColoursOfTheSettingsFile) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("plain.Quiver");
    ASSERT_TRUE(SaveFileAtomically(doc, WriteDocument(MakeRecord(20, Smooth), 20)));
    const QRect plot = ComputeGraphLayout(0, 0, 800, 600, 155).plotBackground;
    const auto plotPixel = [&](const QString& name) {
        const QString png = dir.filePath(name + ".png");
        EXPECT_EQ(RunCli({"render", doc, png}).status, 0);
        return QImage(png).pixel(plot.left() + 2, plot.top() + 2) & 0xffffff;
    };
    // The printed page as a small picture.
    const auto printedPage = [&](const QString& name) {
        const QString pdf = dir.filePath(name + ".pdf");
        EXPECT_EQ(RunCli({"print", doc, pdf, "--kind", "graph"}).status, 0);
        QProcess raster;
        raster.start("pdftoppm", {"-r", "20", "-png", "-singlefile", pdf, dir.filePath(name)});
        EXPECT_TRUE(raster.waitForFinished(60000) && raster.exitCode() == 0);
        return QImage(dir.filePath(name + ".png")).convertToFormat(QImage::Format_RGB32);
    };
    ASSERT_FALSE(QFile::exists(SettingsFilePath()));
    EXPECT_EQ(plotPixel("default"), 0u) << "black without a settings file";
    const QImage defaultPage = printedPage("default-page");
    Settings white;
    white.colors.index[kColorBackground] = 12;
    ASSERT_TRUE(SaveSettings(white));
    EXPECT_EQ(plotPixel("white"), 0xffffffu);
    const QImage whitePage = printedPage("white-page");
    ASSERT_FALSE(defaultPage.isNull());
    EXPECT_EQ(whitePage.size(), defaultPage.size());
    EXPECT_NE(whitePage, defaultPage) << "the printed graph follows the settings file";
    QFile::remove(SettingsFilePath());
}

TEST(RenderCli, BadArgumentsAndUnusableInput) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("plain.Quiver");
    ASSERT_TRUE(SaveFileAtomically(doc, WriteDocument(MakeRecord(20, Smooth), 20)));
    const QString out = dir.filePath("out.png");
    struct Case {
        QStringList args;
        int status;
    } cases[] = {
        {{"render", doc}, 1},
        {{"render", doc, out, "--size", "0x600"}, 1},
        {{"render", doc, out, "--size", "800"}, 1},
        {{"render", doc, out, "--zoom", "1,2,3"}, 1},
        {{"render", doc, out, "--paints", "0"}, 1},
        {{"render", dir.filePath("missing.Quiver"), out}, 2},
        {{"render", doc, out, "--frequency"}, 2}, // not a spectral capture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

} // namespace
} // namespace quiver::test
