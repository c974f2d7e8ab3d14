// The picture the drawing commands make of the view: drawn in bands on the
// calling thread alone, the same pixels as the whole grab of the window.
#include "support/GraphTestSupport.h"

#include "cli/CliView.h"
#include "ui/graph/QMView.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quiver::test {
namespace {

// Qt's pool threads stay alive for half a minute after their last task, so a
// fill handed to the pool leaves one more thread in the process.
qsizetype ThreadsOfThisProcess() {
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

TEST(CliView, GrabIsTheWholeGrabDrawnOnTheCallingThread) {
    struct Case {
        const char* name;
        QSize size;
        int samples;
        bool summary;
    };
    const Case cases[] = {
        {"default size", {800, 600}, 5000, true},
        {"large", {1280, 960}, 5000, true},
        {"wide", {1920, 1080}, 20000, true},
        {"without the summary", {1000, 700}, 5000, false},
        {"one sample", {800, 600}, 1, true},
        {"narrow, toolbar folded", {260, 240}, 5000, true},
    };
    struct Drawn {
        CQMDoc doc;
        std::unique_ptr<CliView> view;
        QImage banded;
    };
    std::vector<std::unique_ptr<Drawn>> drawn;
    // Every banded picture first: once a whole grab has run, the pool's
    // threads exist and a later hand-over would not add one.
    const qsizetype threads = ThreadsOfThisProcess();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = std::make_unique<Drawn>();
        d->doc.ReplaceRecord(MakeRecord(c.samples, Noisy));
        d->view = std::make_unique<CliView>(d->doc, c.size);
        d->view->view().SetSummaryVisible(c.summary);
        d->view->RunDeferredZoomResets();
        d->view->PaintView();
        d->banded = d->view->Grab().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(ThreadsOfThisProcess(), threads) << "a fill was handed to Qt's thread pool";
        drawn.push_back(std::move(d));
    }
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        const QImage whole =
            drawn[k]->view->view().grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(drawn[k]->banded.size(), cases[k].size);
        EXPECT_TRUE(drawn[k]->banded == whole) << "the bands differ from the whole picture";
    }
}

} // namespace
} // namespace quiver::test
