// quiverscope-cli render FILE OUT.png [--size WxH] [--frequency] [--no-summary]
//                        [--zoom X1,Y1,X2,Y2] [--paints N]
//
// Draws a document as the graph view shows it and writes the picture as PNG:
// the real view, offscreen, at a client size of W x H (default 800 x 600). In
// this order: load as the Open command does, let the deferred zoom resets run,
// drag the zoom rectangle (client pixels) as press, move and release, paint.
// --paints N paints N more times and prints the median paint time in ms on
// standard error.
#include "cli/CliCommon.h"
#include "cli/CliView.h"

#include "base/AtomicFile.h"
#include "base/NumberFormat.h"
#include "document/QMDoc.h"
#include "reports/Export.h"
#include "ui/graph/QMView.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace quiver {

namespace {

constexpr const char* kName = "render";
// QImageWriter's PNG quality: 100 and 90 store, 80 is zlib's fastest level.
constexpr int kPngQuality = 80;

bool ParseWhole(const QString& text, std::int64_t& out) {
    return ParseInt(text.toStdString(), out);
}

void SendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

int RunRenderCommand(const CliArgs& a) {
    QString error;
    if (a.positional.size() != 2) {
        return UsageError(kName, QStringLiteral("needs FILE and OUT.png"));
    }
    if (IsSameFile(a.positional[0], a.positional[1])) {
        return OutputIsInputError(kName);
    }
    QSize size(800, 600);
    if (!ReadViewSize(a, size, error)) {
        return UsageError(kName, error);
    }
    bool zoom = false;
    QPoint from, to;
    if (a.values.count(QStringLiteral("--zoom")) != 0) {
        const QStringList parts = a.Value(QStringLiteral("--zoom")).split(QLatin1Char(','));
        std::int64_t v[4] = {};
        bool ok = parts.size() == 4;
        for (int k = 0; ok && k < 4; ++k) {
            ok = ParseWhole(parts[k], v[k]) && v[k] >= -kMaxViewSide && v[k] <= 2 * kMaxViewSide;
        }
        if (!ok) {
            return UsageError(kName, QStringLiteral("--zoom must be X1,Y1,X2,Y2 in pixels"));
        }
        zoom = true;
        from = QPoint(static_cast<int>(v[0]), static_cast<int>(v[1]));
        to = QPoint(static_cast<int>(v[2]), static_cast<int>(v[3]));
    }
    std::int64_t paints = 0;
    if (a.values.count(QStringLiteral("--paints")) != 0) {
        if (!ParseWhole(a.Value(QStringLiteral("--paints")), paints) || paints < 1 ||
            paints > 100000) {
            return UsageError(kName, QStringLiteral("--paints must be a count from 1 to 100000"));
        }
    }

    CQMDoc doc;
    if (!LoadForCli(a.positional[0], doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    if (!MemoryHoldsPictures(size, QSize(), size, error)) {
        PrintError(error);
        return kExitInput;
    }
    const PictureWarningGuard guard;
    CliView cliView(doc, size);
    CQMView& view = cliView.view();
    if (a.Has(QStringLiteral("--no-summary"))) {
        view.SetSummaryVisible(false);
    }
    if (a.Has(QStringLiteral("--frequency")) &&
        !cliView.ShowFrequencyDomain(a.positional[0], error)) {
        PrintError(error);
        return kExitInput;
    }
    cliView.RunDeferredZoomResets();
    cliView.PaintView();
    if (zoom) {
        SendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        SendMouse(view, QEvent::MouseMove, to, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
        view.timer(GraphTimer::DragWatch).stop();
    }
    const QImage image = view.grab().toImage();
    if (image.isNull() || guard.Warned()) {
        PrintError(NotEnoughMemoryForPicture(size));
        return kExitInput;
    }
    // Encoded at a low zlib level (the same pixels as the default level,
    // encoded several times faster, for a somewhat larger file) into memory,
    // then written whole: a failed write is then reported once, as every
    // other output's, and not also by the PNG library.
    const auto writer = [&image](QIODevice& out) {
        QBuffer encoded;
        encoded.open(QIODevice::WriteOnly);
        QImageWriter png(&encoded, "PNG");
        png.setQuality(kPngQuality);
        if (!png.write(image)) {
            return false;
        }
        const QByteArray& bytes = encoded.data();
        return out.write(bytes) == bytes.size();
    };
    if (!WriteCliOutput(a.positional[1], writer)) {
        return kExitInput;
    }
    if (paints > 0) {
        std::vector<double> ms;
        ms.reserve(static_cast<std::size_t>(paints));
        for (std::int64_t k = 0; k < paints; ++k) {
            view.InvalidateGraph();
            QElapsedTimer t;
            t.start();
            (void)view.grab();
            ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1.0e6);
        }
        std::sort(ms.begin(), ms.end());
        const std::size_t n = ms.size();
        const double median = n % 2 == 1 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
        std::fprintf(stderr, "median paint: %s ms\n", FormatFixed(median, 3).c_str());
    }
    return kExitOk;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = kName,
    .help = "Draws the document as the graph view shows it and writes a PNG.",
    .options =
        {CliPositional("FILE", "The document."),
         CliPositional("OUT.png", "The picture to write; - writes it to standard output."),
         CliValue("--size", "WxH", "The size of the view in pixels (default 800x600)."),
         CliFlag("--frequency",
                 "Draws the frequency-domain graph of a record of 256 samples per second."),
         CliFlag("--no-summary", "Leaves out the summary bar."),
         CliValue("--zoom", "X1,Y1,X2,Y2", "Drags a zoom rectangle first, in client pixels."),
         CliValue("--paints", "N",
                  "Paints N more times and prints the median paint time on standard error.")},
    .run = &RunRenderCommand,
});

} // namespace quiver
