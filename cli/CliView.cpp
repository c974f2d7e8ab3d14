#include "cli/CliView.h"

#include "base/NumberFormat.h"
#include "base/SettingsFile.h"
#include "cli/CliCommon.h"
#include "document/QMDoc.h"
#include "reports/Export.h"
#include "ui/graph/QMView.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <optional>

#include <algorithm>
#include <optional>
#include <vector>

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

namespace {

// A standard icon of the style, read the first time it is drawn or measured.
class LazyStandardIcon : public QIconEngine {
public:
    LazyStandardIcon(const QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option,
                     const QWidget* widget)
        : style_(style), which_(which), widget_(widget) {
        if (option != nullptr) {
            option_ = *option;
        }
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    QIconEngine* clone() const override {
        return new LazyStandardIcon(style_, which_, option_ ? &*option_ : nullptr, widget_);
    }

private:
    const QIcon& Icon() {
        if (!icon_) {
            icon_ = style_->standardIcon(which_, option_ ? &*option_ : nullptr, widget_);
        }
        return *icon_;
    }
    const QStyle* style_;
    QStyle::StandardPixmap which_;
    std::optional<QStyleOption> option_;
    QPointer<const QWidget> widget_;
    std::optional<QIcon> icon_;
};

// Fusion, except that the toolbars' extension arrows are read only when they
// are shown. QToolBar asks for them when it is made; the common style adds them
// by file name, and finding the format of a file so named loads every image
// format plugin (SVG, GIF, ICO, JPEG with its library) to ask it.
class CliStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton ||
            which == SP_ToolBarVerticalExtensionButton) {
            return QIcon(new LazyStandardIcon(baseStyle(), which, option, widget));
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

CliView::CliView(CQMDoc& doc, QSize size) : doc_(doc) {
    QApplication::setStyle(new CliStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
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

QImage CliView::Grab() {
    CQMView& view = *view_;
    const QWidget::RenderFlags flags =
        QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask;
    QPixmap picture(view.size());
    // In bands: rows across the view, columns along the horizontal scroll
    // bar (its gradients run across it). Qt's raster engine hands a fill of
    // 96 spans or more to its thread pool and waits for it, which with busy
    // cores means waiting for a pool thread to be scheduled. A band of 64 rows
    // keeps the view's image and the vertical bar's gradients below that; the
    // horizontal bar's outline is stroked a pixel at a time, two spans per
    // column (its top and bottom edges) and one per row at its ends, so its
    // bands are narrower: 2 x 24 columns and the ends' 2 x 19 rows stay under
    // 96. The picture is then drawn on this thread alone.
    QRect across;
    if (const QScrollBar* bar = view.horizontalBar(); bar != nullptr && !bar->isHidden()) {
        across = bar->geometry();
    }
    for (int top = 0; top < view.height(); top += kGrabBand) {
        const QRect band(0, top, view.width(), std::min(kGrabBand, view.height() - top));
        const QRegion rows = QRegion(band).subtracted(across);
        if (!rows.isEmpty()) {
            view.render(&picture, rows.boundingRect().topLeft(), rows, flags);
        }
    }
    for (int left = across.left(); left <= across.right(); left += kBarBand) {
        const QRect band(left, across.top(), std::min(kBarBand, across.right() + 1 - left),
                         across.height());
        view.render(&picture, band.topLeft(), QRegion(band), flags);
    }
    return picture.toImage();
}

void CliView::RunDeferredZoomResets() {
    PaintView();
    view_->ResetZoomDeferred();
    view_->OnFirstResetTimer();
}

} // namespace quiver
