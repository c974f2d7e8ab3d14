#include "graph/GraphLayout.h"

namespace quiver {

GraphLayout ComputeGraphLayout(int l, int t, int r, int b, int summaryHeight) {
    GraphLayout g;
    g.left = l;
    g.top = t;
    g.right = r;
    g.bottom = b;
    g.summaryHeight = summaryHeight;
    const int S = summaryHeight;
    g.plot.left = l + 130;
    g.plot.right = r - 80;
    g.plot.top = t + S + 70;
    g.plot.bottom = b - 110;
    const auto [F, H, J, K] = g.plot;
    g.frameLeft = l + 20;
    g.frameTop = J - 8;
    g.frameRight = r - 20;
    g.frameBottom = K + 55;
    g.summary = QRect(0, 0, r, S);
    g.graphArea = QRect(QPoint(l, t + S), QPoint(r - 1, b - 1));
    g.frame =
        QRect(g.frameLeft, g.frameTop, g.frameRight - g.frameLeft, g.frameBottom - g.frameTop);
    g.plotBackground = QRect(F - 5, J, H - F + 10, K - J);
    g.hScroll = QRect(F, K + 35, H - F, 20);
    g.vScroll = QRect(l + 20, J, 20, K - J);
    g.toolBar = QRect(l + 20, J - 45, (r - 20) - (l + 20), 40);
    g.readout = QRect(F, K + 75, H - F, 23);
    g.caption = QPoint(l + 40, J + ((K - J) / 10) * 4);
    g.hScrollVisible = H - F >= 1;

    const int fl = g.frameLeft;
    const int fr = g.frameRight;
    const int frameWidth = fr - fl;
    g.marginBelowPlot = QRect(fl, K + 1, frameWidth, 54);
    g.marginAbovePlot = QRect(fl, J - 10, frameWidth, 10);
    g.marginLeftOfPlot = QRect(fl + 20, J - 10, F - fl - 25, K - J + 19);
    g.marginRightOfPlot = QRect(H + 5, J - 10, fr - H - 5, K - J + 19);
    g.bandAboveFrame = QRect(fl, J - 20, frameWidth, 15);
    g.aboveFrame = QRect(l, t, r - l, J - 8 - t);
    g.belowFrame = QRect(QPoint(l, K + 55), QPoint(r - 1, b - 1));
    g.leftOfFrame = QRect(QPoint(l, t + S), QPoint(fl - 1, b - 1));
    g.rightOfFrame = QRect(QPoint(fr, t + S), QPoint(r - 1, b - 1));
    g.printerBlank = QRect(l, t, r - l, J - 20 - t);
    g.border = QRect(QPoint(l + 10, t + S + 10), QPoint(r - 10, b - 10));
    g.yLabelEnd = fl + 90;
    return g;
}

StartScreenLayout ComputeStartScreen(int l, int t, int width, int height) {
    StartScreenLayout s;
    int x = l + (width - 400) / 2;
    if (x < 261) {
        x = 260;
    }
    s.picture = QPoint(x, t + (height - 372) / 2);
    s.emblem = QPoint(l, t + 10);
    s.moveBar = height > 600;
    s.bar = QRect(0, t + (height - 380) / 2, 233, 380);
    return s;
}

ResizeLayout ComputeResizeLayout(int w, int h, int summaryHeight) {
    ResizeLayout z;
    z.summary = QRect(0, 0, w, summaryHeight);
    z.hScroll = QRect(100, h - 75, w - 180, 20);
    z.vScroll = QRect(20, summaryHeight + 70, 20, h - summaryHeight - 175);
    z.moveBar = h > 600;
    z.bar = QRect(0, (h - 380) / 2, 233, 380);
    return z;
}

} // namespace quiver
