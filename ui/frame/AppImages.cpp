#include "ui/frame/AppImages.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace quiver {

namespace {

const QColor kKey{192, 192, 192};
const QColor kInk{30, 30, 30};
const QColor kBlue{40, 90, 160};
const QColor kRed{200, 40, 40};
const QColor kGreen{30, 150, 60};

void DrawPrinter(QPainter& p, int x, bool withList) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(x + 8, 4, 12, 8);
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(x + 4, 11, 20, 9);
    p.setBrush(Qt::white);
    p.drawRect(x + 8, 17, 12, 8);
    if (withList) {
        for (int y = 19; y <= 23; y += 2) {
            p.drawLine(x + 10, y, x + 18, y);
        }
    } else {
        p.setPen(kRed);
        p.drawPolyline(QPolygon{{x + 9, 23}, {x + 12, 19}, {x + 15, 22}, {x + 19, 18}});
    }
}

// Draws button `index` (0 to 12) with its left edge at `x`.
void DrawButton(QPainter& p, int index, int x) {
    p.setPen(kInk);
    switch (index) {
    case 0: // Save: a disk
        p.setBrush(kBlue);
        p.drawRect(x + 4, 4, 20, 20);
        p.setBrush(Qt::white);
        p.drawRect(x + 8, 4, 12, 7);
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(x + 7, 15, 14, 9);
        break;
    case 1: // Open: a folder
        p.setBrush(QColor(230, 190, 80));
        p.drawPolygon(QPolygon{
            {x + 3, 8}, {x + 10, 8}, {x + 12, 10}, {x + 24, 10}, {x + 24, 23}, {x + 3, 23}});
        p.setBrush(QColor(250, 215, 110));
        p.drawPolygon(QPolygon{{x + 3, 23}, {x + 7, 14}, {x + 27, 14}, {x + 24, 23}});
        break;
    case 2: // Datalogger Setup: the logger with a spanner
        p.setBrush(kBlue);
        p.drawRoundedRect(x + 5, 6, 10, 18, 2, 2);
        p.setBrush(QColor(60, 210, 80));
        p.drawEllipse(x + 8, 9, 4, 4);
        p.setPen(QPen(QColor(90, 90, 90), 3));
        p.drawLine(x + 17, 22, x + 23, 10);
        p.setPen(kInk);
        p.setBrush(QColor(90, 90, 90));
        p.drawEllipse(x + 19, 5, 7, 7);
        break;
    case 3: // Download Data: an arrow into a tray
        p.setBrush(kGreen);
        p.drawPolygon(QPolygon{{x + 11, 3},
                               {x + 17, 3},
                               {x + 17, 12},
                               {x + 22, 12},
                               {x + 14, 20},
                               {x + 6, 12},
                               {x + 11, 12}});
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(x + 4, 21, 20, 4);
        break;
    case 4: // Run: a play triangle
        p.setBrush(kGreen);
        p.drawPolygon(QPolygon{{x + 8, 4}, {x + 23, 14}, {x + 8, 24}});
        break;
    case 5: // Stop Reading: a square
        p.setBrush(kRed);
        p.drawRect(x + 7, 7, 14, 14);
        break;
    case 6: // Reading for FFT Analysis: bars under a wave
        p.setBrush(kBlue);
        for (int i = 0; i < 5; ++i) {
            const int h = std::array<int, 5>{6, 14, 9, 4, 2}[static_cast<std::size_t>(i)];
            p.drawRect(x + 4 + i * 4, 24 - h, 3, h);
        }
        p.setPen(kRed);
        p.drawPolyline(
            QPolygon{{x + 3, 6}, {x + 7, 3}, {x + 11, 8}, {x + 15, 3}, {x + 19, 8}, {x + 24, 4}});
        break;
    case 7: // Time-domain Graph: axes and a curve, "t"
        p.drawLine(x + 4, 4, x + 4, 23);
        p.drawLine(x + 4, 23, x + 24, 23);
        p.setPen(kRed);
        p.drawPolyline(QPolygon{{x + 5, 14},
                                {x + 8, 8},
                                {x + 11, 18},
                                {x + 14, 9},
                                {x + 17, 17},
                                {x + 20, 11},
                                {x + 23, 14}});
        break;
    case 8: // Frequency-domain Graph: axes and a peak
        p.drawLine(x + 4, 4, x + 4, 23);
        p.drawLine(x + 4, 23, x + 24, 23);
        p.setBrush(kBlue);
        for (int i = 0; i < 6; ++i) {
            const int h = std::array<int, 6>{3, 5, 16, 6, 3, 2}[static_cast<std::size_t>(i)];
            p.drawRect(x + 6 + i * 3, 22 - h, 2, h);
        }
        break;
    case 9: // Import data to list: a sheet with rows
        p.setBrush(Qt::white);
        p.drawRect(x + 5, 3, 18, 22);
        for (int y = 7; y <= 21; y += 4) {
            p.drawLine(x + 8, y, x + 20, y);
        }
        p.setPen(kBlue);
        p.drawLine(x + 11, 5, x + 11, 23);
        break;
    case 10: // Print Graph
        DrawPrinter(p, x, false);
        break;
    case 11: // Print List
        DrawPrinter(p, x, true);
        break;
    case 12: { // Help topics: a question mark
        p.setBrush(QColor(250, 230, 120));
        p.drawEllipse(x + 3, 3, 22, 22);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(18);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kBlue);
        p.drawText(QRect(x + 3, 3, 22, 22), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    default:
        break;
    }
}

} // namespace

QImage MainToolbarImage(bool hot) {
    QImage image(367, 28, QImage::Format_RGB32);
    image.fill(kKey);
    QPainter p(&image);
    // Hard edges, so that no pixel of the pictures blends into the key colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < kMainToolbarButtons; ++i) {
        const int x = i * kMainToolbarButtonWidth;
        if (hot) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 240, 190));
            p.drawRect(x + 1, 1, 26, 26);
        }
        DrawButton(p, i, x);
    }
    p.end();
    // The pictures never reach the bottom row, so its first pixel is the key.
    return image;
}

QImage ProgramIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(QPen(QColor(20, 50, 100), 2));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    const std::array<QColor, 3> colours{QColor(240, 80, 80), QColor(90, 220, 110),
                                        QColor(250, 230, 120)};
    for (int c = 0; c < 3; ++c) {
        QPainterPath path;
        const double base = 20 + c * 12;
        path.moveTo(10, base);
        for (int i = 1; i <= 8; ++i) {
            path.lineTo(10 + i * 5.5, base + ((i % 2 == 0) ? -5 : 5) * (c + 1) / 2.0);
        }
        p.setPen(QPen(colours[static_cast<std::size_t>(c)], 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.end();
    return image;
}

} // namespace quiver
