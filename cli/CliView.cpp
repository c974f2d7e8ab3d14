#include "cli/CliView.h"

#include "base/NumberFormat.h"
#include "base/SettingsFile.h"
#include "cli/CliCommon.h"
#include "document/QMDoc.h"
#include "ui/graph/QMView.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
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

QImage CliView::Grab() {
    CQMView& view = *view_;
    const QWidget::RenderFlags flags =
        QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask;
    QPixmap picture(view.size());
    // In bands: rows across the view, columns along the horizontal scroll
    // bar (its gradients run across it). Each fill (the view's image, the
    // bars' gradients) then covers fewer spans than Qt's raster engine hands
    // to its thread pool, and the picture is drawn on this thread alone.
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
    for (int left = across.left(); left <= across.right(); left += kGrabBand) {
        const QRect band(left, across.top(), std::min(kGrabBand, across.right() + 1 - left),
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
