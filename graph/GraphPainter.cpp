// The drawing of the graph: frame, grid, labels, the time- and frequency-domain
// plots with decimation and marks, the readout band, the start screen.
#include "graph/GraphPainter.h"

#include "base/Colors.h"
#include "graph/GraphImages.h"
#include "graph/PainterPrimitives.h"
#include "graph/Pixel.h"
#include "graph/SteepStroke.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quiver {

using namespace painter_detail;

namespace {

QFont ReadoutFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(17);
    f.setWeight(QFont::Thin);
    f.setStyleStrategy(QFont::NoAntialias);
    const int avg = QFontMetrics(f).averageCharWidth();
    if (avg > 0 && avg != 7) {
        f.setStretch(std::clamp(700 / avg, 50, 200));
    }
    return f;
}

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QRgb ColorOfChannel(const ColorSettings& colors, int ch) {
    return ColorOf(colors.index[static_cast<std::size_t>(kColorX + ch)]);
}

} // namespace

CGraphPainter::CGraphPainter(const GraphFrame& frame, const ColorSettings& colors,
                             const ViewOptions& options)
    : frame_(frame), colors_(colors), options_(options), marks_(frame.marks) {}

bool CGraphPainter::ChannelOn(int ch) const {
    switch (ch) {
    case 0:
        return options_.showX == 1;
    case 1:
        return options_.showY == 1;
    case 2:
        return options_.showZ == 1;
    default:
        return options_.showVectorSum == 1 && !frame_.frequency;
    }
}

QRgb CGraphPainter::ChannelColor(int ch) const {
    return ColorOfChannel(colors_, ch);
}

// ---------------------------------------------------------------- data

void CGraphPainter::DrawSegment(QPainter& p, int a, int ch, bool bucket, int b) {
    const PointMapping& m = frame_.map;
    const int s = m.slot;
    const auto [F, H, J, K] = m.plot;
    const QRgb color = ChannelColor(ch);
    const std::int64_t ia = PointIndex(a);
    const std::int64_t ib = PointIndex(b);
    const int y0 = Pix(frame_.tables->Y(ia, ch, s));
    const int y1 = Pix(frame_.tables->Y(ib, ch, s));
    int x0 = 0, x1 = 0;
    if (m.motion) {
        x0 = m.MotionX(m.Position(ia));
        x1 = m.MotionX(m.Position(ib));
    } else {
        x0 = m.PointX(a, bucket);
        x1 = m.PointX(b, bucket);
    }
    const bool vertical =
        ((J < y0 || J < y1) && (y0 < K || y1 < K)) || (y0 == J && y1 == J) || (y0 == K && y1 == K);
    const bool horizontal = (x0 >= F || x1 >= F) && (x0 <= H || x1 <= H);
    if (!vertical || !horizontal) {
        return;
    }
    ChannelPaths* paths =
        channelPaths_ != nullptr ? &(*channelPaths_)[static_cast<std::size_t>(ch)] : nullptr;
    if (paths == nullptr && (!penValid_ || penColor_ != color)) {
        p.setPen(QPen(QColor(color), 1));
        p.setBrush(QColor(color));
        penColor_ = color;
        penValid_ = true;
        if (batching_) {
            plainPen_ = SteepStrokeFill() && PlainStrokePainter(p, *target_, color);
            batch_.Begin(target_, color);
        }
    }
    if (!m.motion || bucket || m.Position(ib) - m.Position(ia) == 1) {
        if (paths != nullptr) {
            LineInto(paths->strokes, x0, y0, x1, y1);
        } else if (!FillStroke(p, x0, y0, x1, y1, color)) {
            Line(p, x0, y0, x1, y1);
        }
    }
    if (marksOn_) {
        const auto c = static_cast<std::size_t>(ch);
        if (!bucket) {
            if (marks_.circle[c] != x0 || m.xStep >= 1.0) {
                auto mark = [&](int x, int y) {
                    if (std::abs(static_cast<double>(x)) < kClip &&
                        std::abs(static_cast<double>(y)) < kClip) {
                        if (paths != nullptr) {
                            // A dot: the circle and its outline, as a round cap.
                            paths->marks.moveTo(x, y);
                            paths->marks.lineTo(x + 0.001, y);
                        } else {
                            p.drawEllipse(QRect(x - 2, y - 2, 4, 4));
                        }
                    }
                };
                mark(x0, y0);
                mark(x1, y1);
                marks_.circle[c] = x0;
            }
        } else if (marks_.pixel[c] != x0) {
            if (paths != nullptr) {
                for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y1}}) {
                    if (x >= 0 && y >= 0 && x < frame_.size.width() && y < frame_.size.height()) {
                        // The pixel as a 1-px stroke across it.
                        paths->pixels.moveTo(x, y + 0.5);
                        paths->pixels.lineTo(x + 1, y + 0.5);
                    }
                }
            } else {
                SetPixel(Sink(p), x0, y0, color);
                SetPixel(Sink(p), x1, y1, color);
            }
            marks_.pixel[c] = x0;
        }
    }
    if (ch == frame_.peakChannel) {
        const QString q = Latin1(frame_.peakLabel);
        auto draw = [&](int x, int y) {
            batch_.Flush();
            FlushChannelPaths(p); // the label goes over the pieces drawn so far
            const QFontMetrics fm(p.font());
            const QRgb bg = ColorOf(colors_.index[kColorBackground]);
            p.fillRect(QRect(x, y, fm.horizontalAdvance(q), fm.height()), QColor(bg));
            p.setPen(QColor(color));
            p.drawText(x, y + fm.ascent(), q);
            penValid_ = false;
        };
        if (ib == frame_.peakIndex) {
            draw(x1, std::min(y1, K - 20));
        }
        if (ia == frame_.peakIndex) {
            draw(x0, std::min(y0, K - 20));
        }
    }
}

bool CGraphPainter::FillStroke(QPainter& p, int x0, int y0, int x1, int y1, QRgb color) {
    if (target_ == nullptr) {
        return false;
    }
    if (!batching_) {
        return FillSteepStroke(p, *target_, x0, y0, x1, y1, color);
    }
    StrokeSpan spans[2];
    int count = 0;
    if (!plainPen_ || !SteepStrokeSpans(x0, y0, x1, y1, target_->size(), spans, count)) {
        return false;
    }
    for (int k = 0; k < count; ++k) {
        batch_.Add(spans[k]);
    }
    return true;
}

void CGraphPainter::DrawSinglePoint(QPainter& p) {
    const PointMapping& m = frame_.map;
    const auto [F, H, J, K] = m.plot;
    const std::int64_t index = PointIndex(1);
    const int x = m.motion ? m.MotionX(m.Position(index)) : m.PointX(1, false);
    if (x < F || x > H) {
        return;
    }
    for (int ch = 0; ch < Channels(); ++ch) {
        if (!ChannelOn(ch)) {
            continue;
        }
        const int y = Pix(frame_.tables->Y(index, ch, m.slot));
        if (y < J || y > K) {
            continue;
        }
        const QColor color(ChannelColor(ch));
        p.setPen(QPen(color, 1));
        p.setBrush(color);
        p.drawEllipse(QRect(x - 2, y - 2, 4, 4));
        marks_.circle[static_cast<std::size_t>(ch)] = x;
    }
    penValid_ = false;
}

void CGraphPainter::DrawData(QPainter& p) {
    // A picture through a painter gathers each channel's pieces and marks
    // into paths, drawn once per channel.
    std::array<ChannelPaths, 4> paths;
    channelPaths_ = frame_.picture.on && target_ == nullptr ? &paths : nullptr;
    DrawPieces(p);
    FlushChannelPaths(p);
    channelPaths_ = nullptr;
    batch_.End();
    batching_ = false;
    penValid_ = false;
}

void CGraphPainter::FlushChannelPaths(QPainter& p) {
    if (channelPaths_ == nullptr) {
        return;
    }
    p.save();
    for (int ch = 0; ch < 4; ++ch) {
        ChannelPaths& c = (*channelPaths_)[static_cast<std::size_t>(ch)];
        const QColor color(ChannelColor(ch));
        if (!c.strokes.isEmpty()) {
            p.setPen(QPen(color, 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(c.strokes);
        }
        p.setBrush(Qt::NoBrush);
        if (!c.marks.isEmpty()) {
            p.setPen(QPen(color, 5, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(c.marks);
        }
        if (!c.pixels.isEmpty()) {
            p.setPen(QPen(color, 1, Qt::SolidLine, Qt::FlatCap));
            p.drawPath(c.pixels);
        }
        c = ChannelPaths();
    }
    p.restore();
    penValid_ = false;
}

void CGraphPainter::DrawPieces(QPainter& p) {
    penValid_ = false;
    const int fi = frame_.firstIndex;
    const int li = frame_.lastIndex;
    const int fv = frame_.visible.first;
    const int lv = frame_.visible.last;
    const int perPixel = Pix(1 / frame_.savedStep);
    if (li == fi) {
        // One point makes no piece: its mark alone shows it.
        DrawSinglePoint(p);
        return;
    }
    if (frame_.map.motion || perPixel < 5) {
        for (std::int64_t i = fv; i <= static_cast<std::int64_t>(lv) - 1; ++i) {
            if (0 < i && i < li - fi + 1) {
                for (int ch = 0; ch < Channels(); ++ch) {
                    if (ChannelOn(ch)) {
                        DrawSegment(p, static_cast<int>(i), ch, false, static_cast<int>(i) + 1);
                    }
                }
            }
        }
        return;
    }
    // Decimation: per bucket of `per` points, the pieces through the
    // bucket's minimum and maximum, channel by channel, so the pieces of one
    // channel are gathered and written together.
    batching_ = target_ != nullptr;
    const int per = perPixel;
    const int start = std::max(fv, 1);
    const int end = std::min(li - fi, lv);
    const int count = end >= start ? (end - start + 1) / per : 0;
    for (int ch = 0; ch < Channels(); ++ch) {
        if (!ChannelOn(ch)) {
            continue;
        }
        int prev = start;
        for (int k = 0; k < count; ++k) {
            const int e = (k + 1) * per + start - 1;
            std::int64_t iMin = -1, iMax = -1;
            frame_.tables->Extremes(ch, PointIndex(prev + 1), PointIndex(e - 1), iMin, iMax);
            const int rMin = iMin < 0 ? prev : static_cast<int>(iMin - fi + 2);
            const int rMax = iMax < 0 ? prev : static_cast<int>(iMax - fi + 2);
            DrawSegment(p, prev, ch, true, rMin);
            DrawSegment(p, rMin, ch, true, rMax);
            DrawSegment(p, rMax, ch, true, e);
            prev = e;
        }
        // Relative point 0 lies before the range: the remainder starts at 1.
        for (int i = std::max(count * per + start - 1, 1); i <= end - 1; ++i) {
            DrawSegment(p, i, ch, false, i + 1);
        }
    }
}

QFont LabelFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    // Crisp glyphs in the exact text colour, as on the classic desktop.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

int TickLabelEvery(double spacing, int widestLabel) {
    if (!(spacing > 0.0) || !std::isfinite(spacing)) {
        return 1;
    }
    const double need = widestLabel + 6.0;
    if (spacing >= need) {
        return 1;
    }
    return std::max(1, Pix(std::ceil(need / spacing)));
}

// The vertical grid (before the data), or the tick lines and labels under the
// axis (after the margins are repaired). Crowded time labels are thinned to
// every m-th tick; every tick line is drawn.
void CGraphPainter::DrawTicks(QPainter& p, bool grid) {
    const auto [F, H, J, K] = frame_.map.plot;
    const AxisTicks& t = frame_.ticks;
    const QRgb gridColor = ColorOf(colors_.index[kColorGrid]);
    const QFontMetrics fm(p.font());
    auto text = [&](int x, int y, const std::string& s) {
        const QString q = Latin1(s);
        p.fillRect(QRect(x, y, fm.horizontalAdvance(q), fm.height()), QColor(lastFill_));
        p.setPen(Qt::black);
        p.drawText(x, y + fm.ascent(), q);
    };
    if (!grid && !frame_.frequency && t.singlePoint) {
        text(F - 23, K + 5, t.startTime);
        text(F - 23, K + 17, t.startDate);
        return;
    }
    int every = 1;
    if (!grid && !frame_.frequency) {
        // Thinned only where two neighbouring labels, drawn where they go,
        // overlap: uncrowded axes keep every label.
        int widest = 0;
        bool overlap = false;
        const AxisTick* previous = nullptr;
        auto left = [](const AxisTick& tick, const std::string& s) {
            return tick.x - (5 * static_cast<int>(s.size())) / 2;
        };
        for (const AxisTick& tick : t.ticks) {
            if (!tick.labelled) {
                continue;
            }
            const int upper = fm.horizontalAdvance(Latin1(tick.upper));
            const int lower = fm.horizontalAdvance(Latin1(tick.lower));
            widest = std::max({widest, upper, lower});
            if (previous != nullptr) {
                const int previousUpper = fm.horizontalAdvance(Latin1(previous->upper));
                const int previousLower = fm.horizontalAdvance(Latin1(previous->lower));
                overlap =
                    overlap ||
                    left(tick, tick.upper) < left(*previous, previous->upper) + previousUpper ||
                    left(tick, tick.lower) < left(*previous, previous->lower) + previousLower;
            }
            previous = &tick;
        }
        if (overlap) {
            every = TickLabelEvery(t.spacing, widest);
        }
    }
    std::size_t k = 0;
    for (const AxisTick& tick : t.ticks) {
        const int x = tick.x;
        const bool labelThis = k++ % static_cast<std::size_t>(every) == 0;
        if (grid) {
            DottedLine(Sink(p), x, J, x, K, gridColor);
            continue;
        }
        DottedLine(Sink(p), x, K, x, K + 5, gridColor);
        if (frame_.frequency) {
            text(x - (5 * static_cast<int>(tick.upper.size())) / 2, K + 5, tick.upper);
            text(F + (H - F) / 2 - 33, K + 19, "Frequency(HZ)");
            continue;
        }
        if (!tick.labelled || !labelThis) {
            continue;
        }
        text(x - (5 * static_cast<int>(tick.upper.size())) / 2, K + 5, tick.upper);
        text(x - (5 * static_cast<int>(tick.lower.size())) / 2, K + 17, tick.lower);
    }
}

void CGraphPainter::DrawStartScreen(QPainter& p) {
    const int w = frame_.size.width();
    const int h = frame_.size.height();
    p.fillRect(QRect(0, 0, w, h), Qt::black);
    const StartScreenLayout s = ComputeStartScreen(0, 0, w, h);
    p.drawImage(s.picture, StartPictureImage());
    p.drawImage(s.emblem, EmblemImage());
}

// ---------------------------------------------------------------- paint

PixelSink CGraphPainter::Sink(QPainter& p) const {
    return PixelSink{target_, &p, frame_.size.width(), frame_.size.height(), dots_};
}

void CGraphPainter::FlushDots(QPainter& p, QRgb color) {
    if (dots_ == nullptr || dots_->isEmpty()) {
        return;
    }
    p.save();
    QPen pen(QColor(color), 1, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({1.0, 1.0});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(*dots_);
    p.restore();
    *dots_ = QPainterPath();
}

void CGraphPainter::DrawLegend(QPainter& p, bool onWhite) {
    static const char* const kNames[4] = {"X", "Y", "Z", "Vector Sum"};
    const GraphLayout& g = frame_.layout;
    const int H = g.plot.right;
    const int J = g.plot.top;
    p.save();
    p.setFont(LabelFont());
    const QFontMetrics fm(p.font());
    constexpr int kSwatch = 10;
    constexpr int kGap = 16;
    // Right-aligned over the plot, in the middle of the band above it.
    int width = 0;
    for (int ch = 0; ch < Channels(); ++ch) {
        if (ChannelOn(ch)) {
            width += kSwatch + 4 + fm.horizontalAdvance(QLatin1String(kNames[ch])) + kGap;
        }
    }
    const int top = g.summaryHeight + 12;
    const int bottom = J - 20;
    const int y = top + std::max(0, (bottom - top - fm.height()) / 2);
    int x = H - width + kGap;
    for (int ch = 0; ch < Channels(); ++ch) {
        if (!ChannelOn(ch)) {
            continue;
        }
        const QString name = QLatin1String(kNames[ch]);
        p.fillRect(QRect(x, y + (fm.height() - kSwatch) / 2, kSwatch, kSwatch),
                   QColor(ChannelColor(ch)));
        x += kSwatch + 4;
        p.setPen(onWhite ? Qt::black : Qt::white);
        p.drawText(x, y + fm.ascent(), name);
        x += fm.horizontalAdvance(name) + kGap;
    }
    p.restore();
}

void CGraphPainter::DrawCaptionText(QPainter& p) {
    const int height = frame_.frequency ? 100 : 134;
    const QPoint at = frame_.layout.caption;
    p.save();
    p.fillRect(QRect(at, QSize(17, height)), QColor(frame_.buttonFace));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Qt::black);
    p.translate(at.x(), at.y() + height);
    p.rotate(-90);
    p.drawText(QRect(0, 0, height, 17), Qt::AlignCenter,
               frame_.frequency ? QStringLiteral("XYZ magnitude")
                                : QStringLiteral("XYZ Acceleration (g)"));
    p.restore();
}

PaintResult CGraphPainter::Paint(QImage& img) {
    QPainter p(&img);
    return PaintWith(p, &img);
}

PaintResult CGraphPainter::Paint(QPainter& p) {
    p.save();
    const PaintResult result = PaintWith(p, nullptr);
    p.restore();
    return result;
}

PaintResult CGraphPainter::PaintWith(QPainter& p, QImage* img) {
    // Every paint draws the marks, whatever the option said.
    marksOn_ = true;
    target_ = img;
    PaintResult result;
    result.markPointsOn = true;
    if (frame_.kind == FrameKind::StartScreen) {
        DrawStartScreen(p);
        result.marks = marks_;
        return result;
    }
    if (frame_.kind == FrameKind::Empty) {
        result.marks = marks_;
        return result;
    }
    const GraphLayout& g = frame_.layout;
    const auto [F, H, J, K] = g.plot;
    const QRgb buttonFace = frame_.buttonFace;
    auto fill = [&](const QRect& r, QRgb c) {
        p.fillRect(r, QColor(c));
        lastFill_ = c;
    };
    fill(g.graphArea, qRgb(0, 0, 0));
    fill(g.frame, buttonFace);
    fill(g.plotBackground, ColorOf(colors_.index[kColorBackground]));
    const QRgb gridColor = ColorOf(colors_.index[kColorGrid]);
    const bool picture = frame_.picture.on;
    QPainterPath dots;
    dots_ = picture && img == nullptr ? &dots : nullptr;
    if (options_.horizontalAxis == 1) {
        for (int i = 0; i <= 10; ++i) {
            const int y = Pix(g.GridY(i));
            DottedLine(Sink(p), F - 5, y, H + 5, y, gridColor);
        }
    }
    p.setFont(LabelFont());
    if (options_.verticalAxis != 0) {
        DrawTicks(p, true);
    }
    FlushDots(p, gridColor);
    DrawData(p);
    // Margins: over-paint whatever was drawn past the plot.
    if (J < K) {
        fill(g.marginBelowPlot, buttonFace);
        fill(g.marginAbovePlot, buttonFace);
    }
    fill(g.marginLeftOfPlot, buttonFace);
    fill(g.marginRightOfPlot, buttonFace);
    // Labels and ticks.
    const QFontMetrics fm(p.font());
    p.setPen(Qt::black);
    for (int i = 0; i <= 10; ++i) {
        const std::string& s = frame_.yLabels[static_cast<std::size_t>(i)];
        const QString q = Latin1(s);
        const int x = g.YLabelX(static_cast<int>(s.size()));
        const int y = g.YLabelTop(i);
        p.fillRect(QRect(x, y, fm.horizontalAdvance(q), fm.height()), QColor(lastFill_));
        p.setPen(Qt::black);
        p.drawText(x, y + fm.ascent(), q);
    }
    // Drawn whatever the "Vertical Axis" option: its tick walk ends before the
    // plot while the option is off, and a one-point record still shows its
    // start time under the axis.
    DrawTicks(p, false);
    FlushDots(p, gridColor);
    dots_ = nullptr;
    if (F < H) {
        p.setPen(QPen(QColor(gridColor), 1));
        for (int i = 0; i <= 10; ++i) {
            const int y = Pix(g.GridY(i));
            p.drawLine(F - 10, y, F, y);
        }
    }
    fill(g.bandAboveFrame, buttonFace);
    fill(g.aboveFrame, qRgb(0, 0, 0));
    // A picture is the graph alone: where the window keeps its summary strip,
    // the picture has the graph's background.
    fill(g.summary, picture ? qRgb(0, 0, 0) : buttonFace);
    fill(g.belowFrame, qRgb(0, 0, 0));
    fill(g.leftOfFrame, qRgb(0, 0, 0));
    fill(g.rightOfFrame, qRgb(0, 0, 0));
    if (frame_.forPrinter && (!picture || frame_.picture.whiteBand)) {
        fill(g.printerBlank, qRgb(255, 255, 255));
    }
    if (picture) {
        DrawLegend(p, frame_.picture.whiteBand);
    } else if (img != nullptr) {
        p.end();
        DrawReadout(*img, frame_.readout, colors_);
        p.begin(img);
    } else {
        DrawReadout(p, frame_.readout, colors_);
    }
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    const QRect& border = g.border;
    p.drawLine(border.topLeft(), border.topRight());
    p.drawLine(border.topRight(), border.bottomRight());
    p.drawLine(border.bottomRight(), border.bottomLeft());
    p.drawLine(border.bottomLeft(), border.topLeft());
    if (picture) {
        DrawCaptionText(p);
    } else {
        p.drawImage(g.caption, CaptionImage(frame_.frequency, buttonFace));
    }
    target_ = nullptr;
    result.marks = marks_;
    return result;
}

LivePieceResult CGraphPainter::DrawLivePiece(QImage& img, int a) {
    marksOn_ = options_.markPoints == 1;
    target_ = &img;
    const PointMapping& m = frame_.map;
    const auto [F, H, J, K] = m.plot;
    QPainter p(&img);
    penValid_ = false;
    int left = H, right = F, top = K, bottom = J;
    for (int ch = 0; ch < 4; ++ch) {
        if (!ChannelOn(ch)) {
            continue;
        }
        DrawSegment(p, a, ch, false, a + 1);
        const int x0 = m.PointX(a, false), x1 = m.PointX(a + 1, false);
        const int y0 = Pix(frame_.tables->Y(PointIndex(a), ch, 0));
        const int y1 = Pix(frame_.tables->Y(PointIndex(a + 1), ch, 0));
        left = std::min({left, x0, x1});
        right = std::max({right, x0, x1});
        top = std::min({top, y0, y1});
        bottom = std::max({bottom, y0, y1});
    }
    p.end();
    LivePieceResult result;
    result.marks = marks_;
    if (left <= right) {
        result.touched = QRect(QPoint(left - 3, top - 3), QPoint(right + 3, bottom + 3));
    }
    return result;
}

void CGraphPainter::DrawReadout(QImage& img, const ReadoutBand& band, const ColorSettings& colors) {
    QPainter p(&img);
    DrawReadout(p, band, colors);
}

void CGraphPainter::DrawReadout(QPainter& p, const ReadoutBand& band, const ColorSettings& colors) {
    const auto [F, H, J, K] = band.plot;
    p.save();
    p.setFont(ReadoutFont());
    const QFontMetrics fm(p.font());
    auto text = [&](int x, int y, const std::string& s, QRgb color, QRgb bg) {
        if (s.empty()) {
            return;
        }
        const QString q = Latin1(s);
        p.fillRect(QRect(x, y, fm.horizontalAdvance(q), fm.height()), QColor(bg));
        p.setPen(QColor(color));
        p.drawText(x, y + fm.ascent(), q);
    };
    p.fillRect(QRect(F, K + 75, H - F, 23), Qt::black);
    text(F - 80, K + 75, band.lines[0], qRgb(0, 200, 200), qRgb(0, 0, 0));
    const int o = band.valueOffset;
    const QRgb bg = ColorOf(colors.index[kColorBackground]);
    QRect values(F + o + 250, K + 75, o + 275, 23);
    int xs[4] = {F + o + 250, F + o + 330, F + o + 410, F + o + 490};
    const int channels = band.frequency ? 3 : 4;
    auto width = [&](int ch) {
        return fm.horizontalAdvance(Latin1(band.lines[static_cast<std::size_t>(ch + 1)]));
    };
    const int end = band.clientRight - 20;
    if (channels == 4 && xs[3] + width(3) > end) {
        // The band has no second line: the values are packed 10 px apart,
        // ending at r - 20 and starting after the first line's text.
        int total = 30;
        for (int ch = 0; ch < 4; ++ch) {
            total += width(ch);
        }
        const int firstEnd = F - 80 + fm.horizontalAdvance(Latin1(band.lines[0]));
        int x = std::max(end - total, firstEnd + 10);
        for (int ch = 0; ch < 4; ++ch) {
            xs[ch] = x;
            x += width(ch) + 10;
        }
        values = values.united(QRect(QPoint(xs[0], K + 75), QPoint(end, K + 97)));
    }
    p.fillRect(values, QColor(bg));
    for (int ch = 0; ch < channels; ++ch) {
        text(xs[ch], K + 75, band.lines[static_cast<std::size_t>(ch + 1)],
             ColorOfChannel(colors, ch), bg);
    }
    p.restore();
}

} // namespace quiver
