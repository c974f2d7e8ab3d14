#include "graph/GraphImages.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace quiver {

namespace {

QFont Face(int pixels, bool bold) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void Arrow(QPainter& p, QPoint from, QPoint to, QColor color) {
    p.setPen(QPen(color, 5));
    p.drawLine(from, to);
    const QPointF d = QPointF(to - from);
    const double len = std::max(1.0, std::sqrt(d.x() * d.x() + d.y() * d.y()));
    const QPointF u(d.x() / len, d.y() / len);
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    head << QPointF(to) + u * 14 << QPointF(to) + n * 10 << QPointF(to) - n * 10;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

// A row of 99 x 28 button faces with labels on a transparent magenta ground.
QImage ButtonRow(int width, const char* const* labels, int count, bool hot) {
    QImage img(width, 28, QImage::Format_RGB32);
    const QColor key(255, 0, 255);
    img.fill(key);
    QPainter p(&img);
    p.setFont(Face(11, true));
    for (int k = 0; k < count; ++k) {
        const QRect r(k * 99 + 2, 2, 95, 24);
        p.setPen(QPen(QColor(40, 60, 90), 1));
        p.setBrush(hot ? QColor(255, 214, 120) : QColor(196, 214, 236));
        p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 5, 5);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, QString::fromLatin1(labels[k]));
    }
    p.end();
    // Keep the bottom-left pixel on the transparent colour.
    img.setPixel(0, 27, key.rgb());
    return img;
}

const char* const kToolbarLabels[6] = {"Zoom Out", "Auto Range", "Fixed Range",
                                       "Axis",     "Colors",     "View"};

} // namespace

const QImage& StartPictureImage() {
    static const QImage image = [] {
        QImage img(400, 372, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QPoint origin(150, 250);
        Arrow(p, origin, QPoint(150, 40), QColor(255, 80, 80));   // up
        Arrow(p, origin, QPoint(370, 250), QColor(80, 255, 120)); // right
        Arrow(p, origin, QPoint(40, 340), QColor(80, 200, 255));  // toward the viewer
        // A trace of vibration along the horizontal axis.
        QPainterPath wave;
        wave.moveTo(160, 200);
        for (int x = 160; x <= 350; x += 2) {
            const double t = (x - 160) / 12.0;
            wave.lineTo(x, 200 - 30 * std::sin(t) * std::exp(-(x - 160) / 160.0));
        }
        p.setPen(QPen(QColor(255, 230, 90), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
        p.setPen(QColor(230, 230, 230));
        p.setFont(Face(30, true));
        p.drawText(QRect(0, 272, 400, 36), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("VIBRATION"));
        p.drawText(QRect(0, 308, 400, 36), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("DETECTION"));
        return img;
    }();
    return image;
}

const QImage& EmblemImage() {
    static const QImage image = [] {
        QImage img(150, 49, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 200, 200), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(6, 6, 36, 36));
        p.setPen(QPen(QColor(255, 230, 90), 2));
        p.drawLine(12, 24, 18, 14);
        p.drawLine(18, 14, 24, 34);
        p.drawLine(24, 34, 30, 16);
        p.drawLine(30, 16, 36, 24);
        p.setPen(QColor(230, 230, 230));
        p.setFont(Face(15, true));
        p.drawText(QRect(48, 4, 100, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Quiverscope"));
        p.setFont(Face(12, false));
        p.drawText(QRect(48, 24, 100, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Recorder"));
        return img;
    }();
    return image;
}

QImage CaptionImage(bool frequency, QRgb background) {
    const int height = frequency ? 100 : 134;
    QImage img(17, height, QImage::Format_RGB32);
    img.fill(background);
    QPainter p(&img);
    p.setFont(Face(12, false));
    p.setPen(Qt::black);
    p.translate(0, height);
    p.rotate(-90);
    p.drawText(QRect(0, 0, height, 17), Qt::AlignCenter,
               frequency ? QStringLiteral("XYZ magnitude")
                         : QStringLiteral("XYZ Acceleration (g)"));
    return img;
}

const QImage& GraphToolbarNormalImage() {
    static const QImage image = ButtonRow(597, kToolbarLabels, 6, false);
    return image;
}

const QImage& GraphToolbarHotImage() {
    static const QImage image = ButtonRow(395, kToolbarLabels, 3, true);
    return image;
}

QImage StartButtonImage(const QString& text, QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(20, 40, 70));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 200, 200), 2));
    p.setBrush(QColor(30, 70, 110));
    p.drawRoundedRect(QRectF(img.rect()).adjusted(2, 2, -2, -2), 8, 8);
    p.setPen(Qt::white);
    p.setFont(Face(14, true));
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

} // namespace quiver
