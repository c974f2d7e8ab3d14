#include "cli/CliView.h"

#include "base/NumberFormat.h"
#include "base/SettingsFile.h"
#include "cli/CliCommon.h"
#include "document/QMDoc.h"
#include "reports/Export.h"
#include "ui/graph/QMView.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

namespace quiver {

bool ReadViewSize(const CliArgs& args, QSize& size, QString& error) {
    const QString option = QStringLiteral("--size");
    if (args.values.count(option) == 0) {
        return true;
    }
    const QStringList parts = args.Value(option).split(QLatin1Char('x'));
    std::int64_t w = 0;
    std::int64_t h = 0;
    if (parts.size() != 2 || !ParseInt(parts[0].toStdString(), w) ||
        !ParseInt(parts[1].toStdString(), h) || w < 1 || h < 1 || w > kMaxViewSide ||
        h > kMaxViewSide) {
        error = QStringLiteral("--size must be WxH with sides from 1 to %1").arg(kMaxViewSide);
        return false;
    }
    size = QSize(static_cast<int>(w), static_cast<int>(h));
    return true;
}

bool MemoryHoldsPictures(QSize size, QSize extra, QSize named, QString& error) {
    // The painter fills large pictures on helper threads: their stacks must
    // fit too, for a helper that cannot start leaves the fill waiting on it.
    constexpr std::size_t kStackBytes = std::size_t{8} << 20;
    const std::size_t helpers = static_cast<std::size_t>(std::max(QThread::idealThreadCount(), 1));
    bool held = false;
    try {
        const QImage buffer(size, QImage::Format_RGB32);
        const QImage copy(size, QImage::Format_RGB32);
        const QImage more = extra.isEmpty() ? QImage() : QImage(extra, QImage::Format_RGB32);
        // Reserved, not touched: address space alone.
        const std::unique_ptr<char[]> stacks(new (std::nothrow) char[helpers * kStackBytes]);
        held = !buffer.isNull() && !copy.isNull() && (extra.isEmpty() || !more.isNull()) &&
               stacks != nullptr;
    } catch (const std::bad_alloc&) {
        held = false;
    }
    if (!held) {
        error = NotEnoughMemoryForPicture(named);
    }
    return held;
}

namespace {

std::atomic<int> pictureWarnings{0};
QtMessageHandler previousHandler = nullptr;

void CountPictureWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("QPainter::")) || text.startsWith(QLatin1String("QImage")) ||
        text.startsWith(QLatin1String("QPixmap"))) {
        pictureWarnings.fetch_add(1);
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, text);
    }
}

} // namespace

PictureWarningGuard::PictureWarningGuard() {
    pictureWarnings = 0;
    previousHandler = qInstallMessageHandler(CountPictureWarnings);
}

PictureWarningGuard::~PictureWarningGuard() {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

bool PictureWarningGuard::Warned() const {
    return pictureWarnings.load() > 0;
}

CliView::CliView(CQMDoc& doc, QSize size) : doc_(doc) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    // A missing settings file gives the default colours and view options.
    settings_ = LoadSettings();
    view_ = std::make_unique<CQMView>(doc, settings_);
    view_->setAttribute(Qt::WA_DontShowOnScreen);
    view_->resize(size);
    view_->show();
}

CliView::~CliView() = default;

bool CliView::ShowFrequencyDomain(const QString& input, QString& error) {
    if (!doc_.display().header.IsSpectralCapture()) {
        error = QStringLiteral("%1 is not a spectral capture: it has no frequency-domain graph")
                    .arg(input);
        return false;
    }
    view_->ShowFrequencyDomain();
    return true;
}

void CliView::PaintView() {
    QImage scratch(view_->size(), QImage::Format_RGB32);
    view_->render(&scratch, QPoint(), QRegion(), QWidget::DrawWindowBackground);
}

void CliView::RunDeferredZoomResets() {
    PaintView();
    view_->ResetZoomDeferred();
    view_->OnFirstResetTimer();
}

} // namespace quiver
