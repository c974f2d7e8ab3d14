// Regression: Save's files went through a buffered write whose failure at a
// full disk went unseen, so an old document or report was replaced by a
// truncated one without a word. Whichever of the two hits the limit, Save
// fails naming that file and the system's reason, both old files stay, and no
// temporary file is left.
#include "app/DocumentFiles.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quiver {
namespace {

TEST(SaveFilePair, FileThatHitsAFileSizeLimitFailsTheSaveAndKeepsBothOldFiles) {
    const QByteArray small(100, 's');
    const QByteArray large(5000, 'L');
    const struct {
        QByteArray document;
        QByteArray report;
        const char* failing;
    } cases[] = {{small, large, "run.xls"}, {large, small, "run.Quiver"}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString document = dir.filePath("run.Quiver");
        const QString report = dir.filePath("run.xls");
        ASSERT_TRUE(test::WriteAll(document, "old document"));
        ASSERT_TRUE(test::WriteAll(report, "old report"));
        const test::ChildOutcome outcome = test::RunInChild(
            [&] {
                QString error;
                const bool saved = SaveFilePair(document, c.document, report, c.report, &error);
                return std::to_string(saved) + "|" + error.toStdString();
            },
            test::ChildLimits{.fileSize = 1024});
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.text,
                  "0|Cannot write " + dir.filePath(c.failing).toStdString() + ": File too large.");
        EXPECT_EQ(test::ReadAll(document), "old document") << c.failing;
        EXPECT_EQ(test::ReadAll(report), "old report") << c.failing;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"run.Quiver", "run.xls"}))
            << "no temporary file is left";
    }
}

} // namespace
} // namespace quiver
