#include "analysis/AnalysisReport.h"

#include "analysis/AnalysisText.h"
#include "analysis/Bursts.h"
#include "analysis/EventFacts.h"
#include "base/NumberFormat.h"
#include "document/CaptureTimes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>

namespace quiver {

namespace {

constexpr const char* kPageNames[] = {"cover", "graph", "analysis", "events", "verdicts", "method"};

// The page is drawn in points (72 per inch).
constexpr double kMargin = 50.0;
constexpr double kFooterGap = 24.0;
constexpr double kBodyPt = 9.0;
constexpr double kSmallPt = 7.5;
constexpr double kHeadingPt = 14.0;
// Columns the record's curve is cut to.
constexpr int kGraphColumns = 1600;

const QColor kAxisColors[4] = {QColor(200, 30, 30), QColor(20, 140, 40), QColor(30, 60, 200),
                               QColor(90, 90, 90)};

// The device text is measured for: the PDF, at 72 dots per inch (a font's
// metrics without a device are the screen's).
const QPaintDevice* gMetricsDevice = nullptr;

QFontMetricsF Fm(const QFont& font) {
    return gMetricsDevice != nullptr ? QFontMetricsF(font, gMetricsDevice) : QFontMetricsF(font);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QFont Font(double pt, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pt);
    f.setBold(bold);
    return f;
}

// A plot over two axes, linear or logarithmic.
struct Series {
    QString name;
    QColor color;
    std::vector<double> x;
    std::vector<double> y;
    // Pairs of points drawn as vertical strokes (a decimated curve's extremes)
    // when true; a polyline otherwise.
    bool strokes = false;
    // A step in x longer than this starts a new line (the gap between two
    // captures); 0 for none.
    double gap = 0.0;
};
struct Plot {
    QString title;
    QString xLabel;
    QString yLabel;
    bool logX = false;
    bool logY = false;
    std::vector<Series> series;
    // Marks over the plot (events): x positions and a label.
    std::vector<std::pair<double, QString>> marks;
};

double NiceStep(double span) {
    const double raw = span / 6.0;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (raw <= m * p) {
            return m * p;
        }
    }
    return 10.0 * p;
}

QString TickText(double v) {
    return Q(AnalysisFigure(std::fabs(v) < 1e-12 ? 0.0 : v));
}

// Draws `plot` in `r`.
void DrawPlot(QPainter& p, const QRectF& r, const Plot& plot) {
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const Series& s : plot.series) {
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            const double x = s.x[i], y = s.y[i];
            if (!std::isfinite(x) || !std::isfinite(y) || (plot.logX && x <= 0) ||
                (plot.logY && y <= 0)) {
                continue;
            }
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    if (!(x0 <= x1)) {
        x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    }
    if (plot.logY) {
        y0 = std::max(y0, y1 * 1e-8);
        y0 = std::pow(10.0, std::floor(std::log10(y0)));
        y1 = std::pow(10.0, std::ceil(std::log10(y1)));
    }
    if (plot.logX) {
        x0 = std::pow(10.0, std::floor(std::log10(x0)));
        x1 = std::pow(10.0, std::ceil(std::log10(x1)));
    }
    if (x1 <= x0) {
        x1 = x0 + 1;
    }
    if (y1 <= y0) {
        const double pad = y0 == 0 ? 1.0 : std::fabs(y0) * 0.1;
        y0 -= pad, y1 += pad;
    }
    if (!plot.logY) {
        const double step = NiceStep(y1 - y0);
        y0 = std::floor(y0 / step) * step, y1 = std::ceil(y1 / step) * step;
    }
    p.setFont(Font(kBodyPt, true));
    p.setPen(Qt::black);
    const QFontMetricsF titleMetrics = Fm(p.font());
    p.drawText(QPointF(r.left(), r.top() + titleMetrics.ascent()), plot.title);
    // The legend is a row between the title and the plot, outside the curves.
    const double legendH = Fm(Font(kSmallPt)).height() + 4;
    const QRectF box(r.left() + 52, r.top() + titleMetrics.height() + legendH + 8, r.width() - 60,
                     r.height() - titleMetrics.height() - legendH - 38);
    const auto mapX = [&](double x) {
        const double t = plot.logX
                             ? (std::log10(x) - std::log10(x0)) / (std::log10(x1) - std::log10(x0))
                             : (x - x0) / (x1 - x0);
        return box.left() + t * box.width();
    };
    const auto mapY = [&](double y) {
        const double t = plot.logY
                             ? (std::log10(y) - std::log10(y0)) / (std::log10(y1) - std::log10(y0))
                             : (y - y0) / (y1 - y0);
        return box.bottom() - t * box.height();
    };
    p.setFont(Font(kSmallPt));
    const QFontMetricsF m = Fm(p.font());
    QPen grid(QColor(215, 215, 215), 0.4);
    // Ticks.
    std::vector<double> xt, yt;
    if (plot.logX) {
        for (double v = x0; v <= x1 * 1.0001; v *= 10) {
            xt.push_back(v);
        }
    } else {
        const double step = NiceStep(x1 - x0);
        for (double v = std::ceil(x0 / step) * step; v <= x1 + step * 1e-9; v += step) {
            xt.push_back(v);
        }
    }
    if (plot.logY) {
        const int decades = static_cast<int>(std::lround(std::log10(y1 / y0)));
        const int every = std::max(1, (decades + 5) / 6);
        for (int d = 0; d <= decades; d += every) {
            yt.push_back(y0 * std::pow(10.0, d));
        }
    } else {
        const double step = NiceStep(y1 - y0);
        for (double v = y0; v <= y1 + step * 1e-9; v += step) {
            yt.push_back(v);
        }
    }
    for (double v : xt) {
        const double x = mapX(v);
        p.setPen(grid);
        p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        p.setPen(Qt::black);
        const QString t = TickText(v);
        p.drawText(QPointF(x - m.horizontalAdvance(t) / 2, box.bottom() + m.ascent() + 3), t);
    }
    for (double v : yt) {
        const double y = mapY(v);
        p.setPen(grid);
        p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
        p.setPen(Qt::black);
        const QString t = TickText(v);
        p.drawText(QPointF(box.left() - m.horizontalAdvance(t) - 3, y + m.ascent() / 2 - 1), t);
    }
    p.setPen(QPen(Qt::black, 0.6));
    p.drawRect(box);
    // Axis titles.
    p.drawText(QPointF(box.center().x() - m.horizontalAdvance(plot.xLabel) / 2,
                       box.bottom() + 2 * m.height() + 4),
               plot.xLabel);
    p.save();
    p.translate(r.left() + m.ascent(), box.center().y() + m.horizontalAdvance(plot.yLabel) / 2);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), plot.yLabel);
    p.restore();
    // Curves, clipped to the box.
    p.save();
    p.setClipRect(box);
    for (const Series& s : plot.series) {
        p.setPen(QPen(s.color, 0.6));
        QPainterPath path;
        bool open = false;
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            const double x = s.x[i], y = s.y[i];
            if (!std::isfinite(y) || (plot.logX && x <= 0) || (plot.logY && y <= 0)) {
                open = false;
                continue;
            }
            const QPointF pt(mapX(x), mapY(y));
            if (s.strokes && i % 2 == 1) {
                path.lineTo(pt);
                continue;
            }
            const bool gapBefore = s.gap > 0 && i > 0 && x - s.x[i - 1] > s.gap;
            if (!open || s.strokes || gapBefore) {
                path.moveTo(pt);
                open = true;
            } else {
                path.lineTo(pt);
            }
        }
        p.drawPath(path);
    }
    p.setPen(QPen(QColor(230, 120, 0), 0.8, Qt::DashLine));
    for (const auto& [x, label] : plot.marks) {
        const double px = mapX(x);
        p.drawLine(QPointF(px, box.top()), QPointF(px, box.bottom()));
    }
    p.restore();
    // Legend, right-aligned in its row above the plot (two rows when long).
    std::vector<double> widths;
    double total = 0;
    for (const Series& s : plot.series) {
        widths.push_back(m.horizontalAdvance(s.name) + 30);
        total += widths.back();
    }
    const double rowY = box.top() - legendH - 2;
    double lx = std::max(box.left(), box.right() - total);
    double ly = rowY;
    for (std::size_t i = 0; i < plot.series.size(); ++i) {
        if (lx + widths[i] > box.right() + 1) {
            lx = box.left();
            ly -= m.height();
        }
        const Series& s = plot.series[i];
        p.setPen(QPen(s.color, 1.2));
        p.drawLine(QPointF(lx, ly + m.height() / 2), QPointF(lx + 14, ly + m.height() / 2));
        p.setPen(Qt::black);
        p.drawText(QPointF(lx + 18, ly + m.ascent()), s.name);
        lx += widths[i];
    }
}

// Pages made of blocks laid out top to bottom; a block that does not fit in
// what is left of the page starts the next one.
class Layout {
public:
    Layout(double width, double height) : width_(width), height_(height) { NewPage(); }

    using Draw = std::function<void(QPainter&)>;
    double width() const { return width_ - 2 * kMargin; }

    void NewPage() {
        pages_.emplace_back();
        y_ = kMargin;
    }
    void BreakPage() {
        if (!pages_.back().empty()) {
            NewPage();
        }
    }
    // Room for `h` points, on this page or the next.
    double Place(double h) {
        if (y_ + h > height_ - kMargin - kFooterGap && !pages_.back().empty()) {
            NewPage();
        }
        const double at = y_;
        y_ += h;
        return at;
    }
    void Add(Draw d) { pages_.back().push_back(std::move(d)); }
    void Space(double h) { y_ += h; }
    // Starts a new page unless `h` points are left on this one.
    void Keep(double h) {
        if (y_ + h > height_ - kMargin - kFooterGap) {
            NewPage();
        }
    }

    void Heading(const QString& text) { Title(text, Font(kHeadingPt, true), 80, 6); }
    void Subheading(const QString& text) { Title(text, Font(kBodyPt + 1, true), 50, 4); }
    // A title wrapped to the width, kept with the `keep` points that follow it.
    void Title(const QString& text, const QFont& font, double keep, double after) {
        const QFontMetricsF m = Fm(font);
        const QStringList lines = Wrap(text, m, width());
        if (y_ + lines.size() * m.height() + after + keep > height_ - kMargin - kFooterGap) {
            NewPage();
        }
        for (const QString& line : lines) {
            const double at = Place(m.height());
            Add([line, at, font](QPainter& p) {
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(QPointF(kMargin, at + Fm(font).ascent()), line);
            });
        }
        Space(after);
    }
    // Wrapped text; split into lines so that a long paragraph may cross pages.
    void Paragraph(const QString& text, double pt = kBodyPt, double indent = 0) {
        const QFont font = Font(pt);
        const QFontMetricsF m = Fm(font);
        for (const QString& line : Wrap(text, m, width() - indent)) {
            const double at = Place(m.height());
            Add([line, at, font, indent](QPainter& p) {
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(QPointF(kMargin + indent, at + Fm(font).ascent()), line);
            });
        }
        Space(3);
    }
    // Name and value pairs, the names in a column of `nameWidth` points.
    void Facts(const TextRows& rows, double nameWidth = 120) {
        const QFont font = Font(kBodyPt);
        const QFont bold = Font(kBodyPt, true);
        const QFontMetricsF m = Fm(font);
        for (const auto& row : rows) {
            const QString name = Q(row[0]);
            const QStringList lines = Wrap(Q(row.size() > 1 ? row[1] : ""), m, width() - nameWidth);
            for (int i = 0; i < lines.size(); ++i) {
                const double at = Place(m.height());
                const QString line = lines[i];
                const QString left = i == 0 ? name : QString();
                Add([=](QPainter& p) {
                    p.setPen(Qt::black);
                    p.setFont(bold);
                    const double base = at + Fm(font).ascent();
                    p.drawText(QPointF(kMargin, base), left);
                    p.setFont(font);
                    p.drawText(QPointF(kMargin + nameWidth, base), line);
                });
            }
        }
        Space(4);
    }
    // A table: the first row its header (repeated on every page it crosses),
    // the first column left-aligned, the others right-aligned.
    void Table(const TextRows& rows, double pt = kSmallPt) {
        if (rows.empty()) {
            return;
        }
        const QFont font = Font(pt);
        const QFont bold = Font(pt, true);
        const QFontMetricsF m = Fm(font), mb = Fm(bold);
        std::vector<double> widths;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            widths.resize(std::max(widths.size(), rows[r].size()), 0.0);
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                widths[c] = std::max(widths[c], (r == 0 ? mb : m).horizontalAdvance(Q(rows[r][c])));
            }
        }
        double total = 0;
        for (double& w : widths) {
            w += 10;
            total += w;
        }
        const double scale = total > width() ? width() / total : 1.0;
        const QFont used = scale < 1.0 ? Font(pt * scale) : font;
        const QFont usedBold = scale < 1.0 ? Font(pt * scale, true) : bold;
        for (double& w : widths) {
            w *= scale;
        }
        const double h = Fm(used).height() + 1.5;
        const auto row = [&, widths, used, usedBold, h](const std::vector<std::string>& cells,
                                                        bool header) {
            const double at = Place(header ? h + 2 : h);
            std::vector<QString> texts;
            for (const std::string& c : cells) {
                texts.push_back(Q(c));
            }
            Add([=](QPainter& p) {
                p.setFont(header ? usedBold : used);
                p.setPen(Qt::black);
                const QFontMetricsF fm = Fm(p.font());
                double x = kMargin;
                for (std::size_t c = 0; c < texts.size(); ++c) {
                    const double tx =
                        c == 0 ? x : x + widths[c] - 6 - fm.horizontalAdvance(texts[c]);
                    p.drawText(QPointF(tx, at + fm.ascent()), texts[c]);
                    x += widths[c];
                }
                if (header) {
                    p.setPen(QPen(Qt::black, 0.4));
                    p.drawLine(QPointF(kMargin, at + h), QPointF(x, at + h));
                }
            });
        };
        std::size_t page = pages_.size();
        row(rows[0], true);
        page = pages_.size();
        for (std::size_t r = 1; r < rows.size(); ++r) {
            if (y_ + h > height_ - kMargin - kFooterGap) {
                NewPage();
                row(rows[0], true);
            }
            row(rows[r], false);
        }
        (void)page;
        Space(6);
    }
    void Picture(double h, Draw d) {
        const double at = Place(h);
        Add([at, d](QPainter& p) {
            p.save();
            p.translate(0, at);
            d(p);
            p.restore();
        });
    }

    std::vector<std::vector<Draw>>& pages() { return pages_; }

private:
    static QStringList Wrap(const QString& text, const QFontMetricsF& m, double width) {
        QStringList out;
        for (const QString& para : text.split(QLatin1Char('\n'))) {
            QString line;
            for (const QString& word : para.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString next = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                if (!line.isEmpty() && m.horizontalAdvance(next) > width) {
                    out << line;
                    line = word;
                } else {
                    line = next;
                }
            }
            out << line;
        }
        return out;
    }

    double width_;
    double height_;
    double y_ = 0;
    std::vector<std::vector<Draw>> pages_;
};

std::string LocalTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z", &tm);
    std::string s(buf);
    // "+0100" as "UTC+01:00".
    if (s.size() >= 5) {
        const std::string z = s.substr(s.size() - 5);
        s = s.substr(0, s.size() - 5) + "(UTC" + z.substr(0, 3) + ':' + z.substr(3) + ')';
    }
    return s;
}

std::string DurationWords(double seconds) {
    const auto total = static_cast<std::int64_t>(std::llround(seconds));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld d %02lld:%02lld:%02lld (%s s)",
                  static_cast<long long>(total / 86400), static_cast<long long>(total / 3600 % 24),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60),
                  AnalysisFigure(seconds).c_str());
    return buf;
}

// Seconds after the start of every sample: the capture starts of a burst
// record, the positions of a Motion Detection record, else i x interval.
std::vector<double> SampleTimes(const MeasurementRecord& record, double interval, std::time_t start,
                                bool& burst, bool& recorded) {
    const std::size_t n = record.samples.size();
    std::vector<double> t(n);
    burst = CaptureCount(record) > 0;
    recorded = false;
    if (burst) {
        const CaptureTimes times = CaptureStartsOf(record);
        recorded = times.recorded;
        const double first =
            times.startsMs.empty() ? static_cast<double>(start) * 1000.0 : times.startsMs[0];
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t c = i / 256;
            const double capture = c < times.startsMs.size()
                                       ? (static_cast<double>(times.startsMs[c]) - first) / 1000.0
                                       : static_cast<double>(c) * (kAssumedCaptureStepMs / 1000.0);
            t[i] = capture + static_cast<double>(i % 256) / 256.0;
        }
        return t;
    }
    const bool positions = record.samplePositions.size() == n;
    for (std::size_t i = 0; i < n; ++i) {
        t[i] =
            (positions ? static_cast<double>(record.samplePositions[i]) : static_cast<double>(i)) *
            interval;
    }
    return t;
}

// The time graph: per channel the lowest and highest value of each column.
Plot TimePlot(const MeasurementRecord& record, const std::vector<double>& t, bool gravityUnits) {
    Plot plot;
    plot.title = QStringLiteral("Acceleration over the whole record");
    plot.xLabel = QStringLiteral("Time from the start (s)");
    plot.yLabel =
        gravityUnits ? QStringLiteral("Acceleration (g)") : QStringLiteral("Acceleration (m/s²)");
    const std::size_t n = record.samples.size();
    if (n == 0) {
        return plot;
    }
    const double span = std::max(t.back() - t.front(), 1e-9);
    const char* names[4] = {"X", "Y", "Z", "Vector Sum"};
    const double k = gravityUnits ? 1.0 : kStandardGravity;
    for (int a = 0; a < 4; ++a) {
        Series s;
        s.name = QString::fromLatin1(names[a]);
        s.color = kAxisColors[a];
        const auto value = [&](std::size_t i) {
            const Sample& v = record.samples[i];
            return k * (a == 0 ? v.x : a == 1 ? v.y : a == 2 ? v.z : v.vectorSum);
        };
        // Samples further apart than 1.5 steps are not joined (captures,
        // Motion Detection gaps).
        if (n > 1) {
            s.gap = 1.5 * std::max(span / static_cast<double>(n - 1), 1.0 / 256.0);
            if (CaptureCount(record) > 0) {
                s.gap = 1.5 / 256.0;
            }
        }
        if (n <= 2 * static_cast<std::size_t>(kGraphColumns)) {
            for (std::size_t i = 0; i < n; ++i) {
                s.x.push_back(t[i]);
                s.y.push_back(value(i));
            }
        } else {
            s.strokes = true;
            std::size_t i = 0;
            for (int c = 0; c < kGraphColumns && i < n; ++c) {
                const double end = t.front() + span * (c + 1) / kGraphColumns;
                double lo = value(i), hi = lo;
                const double at = t[i];
                for (; i < n && (t[i] <= end || c == kGraphColumns - 1); ++i) {
                    const double v = value(i);
                    lo = std::min(lo, v), hi = std::max(hi, v);
                }
                s.x.push_back(at), s.y.push_back(lo);
                s.x.push_back(at), s.y.push_back(hi);
            }
        }
        plot.series.push_back(std::move(s));
    }
    return plot;
}

Plot SpectrumPlot(const QString& title, const QString& yLabel, const std::vector<double>& f,
                  const std::array<std::vector<double>, 3>& values, bool logY,
                  const QString& suffix = {}) {
    Plot plot;
    plot.title = title;
    plot.xLabel = QStringLiteral("Frequency (Hz)");
    plot.yLabel = yLabel;
    plot.logY = logY;
    for (int a = 0; a < 3; ++a) {
        Series s;
        s.name = QString::fromLatin1(kAnalysisAxisLabels[a]) + suffix;
        s.color = kAxisColors[a];
        s.x = f;
        s.y = values[static_cast<std::size_t>(a)];
        plot.series.push_back(std::move(s));
    }
    return plot;
}

QString UnitText(AccelerationUnit u) {
    return u == AccelerationUnit::G ? QStringLiteral("g") : QStringLiteral("m/s²");
}

// The column definitions of the per-axis table.
const char* kColumnDefinitions =
    "Mean: the average of the samples. RMS: the square root of the mean of x², with gravity. "
    "Peak: the largest |x|, with gravity. AC RMS: the RMS of x less the mean. AC peak: the "
    "largest |x - mean|. Peak-peak: the largest value less the smallest. Crest: AC peak / AC "
    "RMS. Velocity RMS: over the velocity band, from the Hann density divided by (2πf)². "
    "Displacement RMS: the same divided by (2πf)⁴. Sine-peak: √2 × RMS, the peak of a sine of "
    "that RMS.";

void CoverPage(Layout& l, const MeasurementRecord& record, const DisplayState& display,
               const AnalysisReportOptions& o, const std::vector<double>& t, bool burst,
               bool recorded) {
    l.Heading(o.title.isEmpty() ? QStringLiteral("Analysis report") : o.title);
    l.Paragraph(QStringLiteral("Document: ") + o.documentName);
    l.Space(6);
    TextRows free;
    if (!o.site.isEmpty()) {
        free.push_back({"Site", o.site.toStdString()});
    }
    if (!o.object.isEmpty()) {
        free.push_back({"Object", o.object.toStdString()});
    }
    if (!free.empty()) {
        l.Facts(free);
    }
    if (!o.notes.isEmpty()) {
        l.Subheading(QStringLiteral("Notes"));
        l.Paragraph(o.notes);
    }
    l.Subheading(QStringLiteral("The logger's setup"));
    const SummaryFields& s = display.summary;
    const MeasurementHeader& h = record.header;
    TextRows setup = {
        {"Sampling rate", s.samplingRate.empty()
                              ? AnalysisFigure(1.0 / display.sampleInterval) + " samples/s"
                              : s.samplingRate},
        {"Mode",
         s.mode.empty() ? ((h.recordFlags & 1) != 0 ? "Motion Detection" : "Normal") : s.mode},
        {"Thresholds X, Y, Z", s.threshold[0] + ", " + s.threshold[1] + ", " + s.threshold[2]},
        {"LED cycle", FormatInt(h.ledCycle)},
        {"Start mode", FormatInt(h.startMode)},
        {"Free-fall detection", (h.recordFlags & 2) != 0 ? "on" : "off"},
    };
    l.Facts(setup);
    l.Subheading(QStringLiteral("The record"));
    const double duration = t.empty() ? 0.0 : t.back() - t.front() + display.sampleInterval;
    TextRows facts = {
        {"Start", LocalTime(display.startTime)},
        {"End", LocalTime(display.startTime + static_cast<std::time_t>(std::llround(duration)))},
        {"Duration", DurationWords(duration)},
        {"Samples", FormatInt(static_cast<std::int64_t>(record.samples.size()))},
        {"Captures", burst ? FormatInt(CaptureCount(record)) +
                                 (recorded ? " (times recorded)" : " (times taken as 2 s apart)")
                           : std::string("0")},
        {"Values", record.readings.size() == record.samples.size() && !record.readings.empty()
                       ? "full resolution (milli-g readings)"
                       : "hundredths of g"},
        {"Free-fall events", FormatInt(static_cast<std::int64_t>(record.freeFallEvents.size()))},
    };
    l.Facts(facts);
    l.Subheading(QStringLiteral("This report"));
    std::time_t now = static_cast<std::time_t>(o.reportTimeMs / 1000);
    l.Facts({{"Program", "Quiverscope Recorder " + o.programVersion},
             {"Report date", LocalTime(now)},
             {"Pages", ReportPagesText(o.pages)}});
}

void AnalysisPages(Layout& l, const AnalysisResult& r, const MeasurementRecord& record,
                   const DisplayState& display, const AnalysisReportOptions& o) {
    l.Heading(QStringLiteral("Analysis"));
    AnalysisTextExtras extras;
    if (CaptureCount(record) > 0) {
        extras.captureTimes = CaptureStartsOf(record).recorded ? "recorded" : "assumed_2s";
    }
    TextRows facts = AnalysisFactRows(o.documentName, r, extras);
    facts.erase(facts.begin()); // the file is on the cover and in the footer
    l.Facts(facts, 100);
    // The per-axis table turned: a row per quantity, a column per axis.
    const TextRows rows = AnalysisAxisRows(r);
    TextRows turned;
    for (std::size_t c = 0; c < rows[0].size(); ++c) {
        std::vector<std::string> line;
        for (const auto& row : rows) {
            line.push_back(row[c]);
        }
        turned.push_back(line);
    }
    l.Subheading(QStringLiteral("Per axis"));
    l.Table(turned, kBodyPt);
    l.Paragraph(QString::fromUtf8(kColumnDefinitions), kSmallPt);
    l.Subheading(QStringLiteral("Largest peaks of the amplitude spectrum"));
    l.Table(AnalysisPeakRows(r), kBodyPt);
    const QString unit = UnitText(r.units);
    const double plotH = 250;
    const Plot amplitude =
        SpectrumPlot(QStringLiteral("Amplitude spectrum") +
                         (r.peakHold ? QStringLiteral(" (average and peak hold)") : QString()),
                     QStringLiteral("Amplitude (") + unit + QStringLiteral(" peak)"), r.frequencyHz,
                     r.amplitude, true);
    Plot amp = amplitude;
    Plot psd = SpectrumPlot(
        QStringLiteral("Power spectral density") +
            (r.peakHold ? QStringLiteral(" (average and peak hold)") : QString()),
        QStringLiteral("PSD (") + unit + QStringLiteral("²/Hz)"), r.frequencyHz, r.psd, true);
    if (r.peakHold) {
        for (int a = 0; a < 3; ++a) {
            Series s;
            s.name = QString::fromLatin1(kAnalysisAxisLabels[a]) + QStringLiteral(" peak hold");
            s.color = kAxisColors[a].lighter(150);
            s.x = r.frequencyHz;
            s.y = r.peakAmplitude[static_cast<std::size_t>(a)];
            amp.series.push_back(s);
            s.y = r.peakPsd[static_cast<std::size_t>(a)];
            psd.series.push_back(s);
        }
    }
    const double w = l.width();
    l.Picture(plotH,
              [amp, w, plotH](QPainter& p) { DrawPlot(p, QRectF(kMargin, 0, w, plotH), amp); });
    l.Space(10);
    l.Picture(plotH,
              [psd, w, plotH](QPainter& p) { DrawPlot(p, QRectF(kMargin, 0, w, plotH), psd); });
    l.Space(10);
    // The waterfall of the captures: one picture, the levels in dB of the
    // amplitude of X, Y and Z's largest.
    BurstHistory history;
    const std::int64_t startMs = static_cast<std::int64_t>(display.startTime) * 1000;
    if (CaptureCount(record) > 1 && BurstsOfRecord(record, startMs, o.analysis.window, history) &&
        history.count() > 1) {
        const auto& captures = history.captures();
        const std::size_t bins = history.frequencyHz().size();
        QImage image(static_cast<int>(bins), static_cast<int>(captures.size()),
                     QImage::Format_RGB32);
        double top = 1e-12;
        for (const BurstSpectra& c : captures) {
            for (std::size_t b = 1; b < bins; ++b) {
                for (int a = 0; a < 3; ++a) {
                    top = std::max(top, c.amplitude[static_cast<std::size_t>(a)][b]);
                }
            }
        }
        for (std::size_t row = 0; row < captures.size(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(row)));
            for (std::size_t b = 0; b < bins; ++b) {
                double v = 0;
                for (int a = 0; a < 3; ++a) {
                    v = std::max(v, captures[row].amplitude[static_cast<std::size_t>(a)][b]);
                }
                const double db = 20.0 * std::log10(std::max(v, top * 1e-6) / top); // -120..0
                const double u = std::clamp(1.0 + db / 80.0, 0.0, 1.0);
                line[b] = QColor::fromHsvF(static_cast<float>(0.66 * (1.0 - u)), 0.9f,
                                           static_cast<float>(0.25 + 0.75 * u))
                              .rgb();
            }
        }
        const double firstMs = static_cast<double>(captures.front().startMs);
        const double lastS = (static_cast<double>(captures.back().startMs) - firstMs) / 1000.0;
        const double nyquist = history.frequencyHz().back();
        const double h = 300;
        l.Keep(h + 30);
        l.Subheading(QStringLiteral("Waterfall of the %1 captures").arg(captures.size()));
        l.Picture(h, [image, w, h, lastS, nyquist](QPainter& p) {
            const QRectF box(kMargin + 52, 4, w - 60, h - 40);
            p.setRenderHint(QPainter::LosslessImageRendering);
            p.drawImage(box, image);
            p.setPen(QPen(Qt::black, 0.6));
            p.drawRect(box);
            p.setFont(Font(kSmallPt));
            const QFontMetricsF m = Fm(p.font());
            for (int i = 0; i <= 4; ++i) {
                const QString ft = TickText(nyquist * i / 4);
                const double x = box.left() + box.width() * i / 4;
                p.drawText(QPointF(x - m.horizontalAdvance(ft) / 2, box.bottom() + m.ascent() + 3),
                           ft);
                const QString tt = TickText(lastS * i / 4);
                const double y = box.top() + box.height() * i / 4;
                p.drawText(QPointF(box.left() - m.horizontalAdvance(tt) - 3, y + m.ascent() / 2),
                           tt);
            }
            const QString xl =
                QStringLiteral("Frequency (Hz); colour: amplitude, largest of X, Y, Z, "
                               "0 to -80 dB of the largest");
            p.drawText(QPointF(box.center().x() - m.horizontalAdvance(xl) / 2,
                               box.bottom() + 2 * m.height() + 4),
                       xl);
            p.save();
            const QString yl = QStringLiteral("Capture start from the first (s)");
            p.translate(kMargin + m.ascent(), box.center().y() + m.horizontalAdvance(yl) / 2);
            p.rotate(-90);
            p.drawText(QPointF(0, 0), yl);
            p.restore();
        });
    }
}

// Bars of `values` over the bins' labels in `r`, with a title and the largest
// value at the axis.
void DrawBars(QPainter& p, const QRectF& r, const QString& title, const QStringList& labels,
              const std::vector<double>& values, const QString& unit) {
    p.setFont(Font(kSmallPt, true));
    p.setPen(Qt::black);
    const QFontMetricsF m = Fm(p.font());
    p.drawText(QPointF(r.left(), r.top() + m.ascent()), title);
    p.setFont(Font(kSmallPt));
    const QFontMetricsF sm = Fm(p.font());
    const QRectF box(r.left() + 30, r.top() + m.height() + 6, r.width() - 34,
                     r.height() - m.height() - 6 - 2 * sm.height() - 4);
    double top = 0;
    for (double v : values) {
        top = std::max(top, v);
    }
    p.setPen(QPen(Qt::black, 0.6));
    p.drawRect(box);
    const QString topText = TickText(top);
    p.drawText(QPointF(box.left() - sm.horizontalAdvance(topText) - 3, box.top() + sm.ascent()),
               topText);
    p.drawText(QPointF(box.left() - sm.horizontalAdvance(QStringLiteral("0")) - 3, box.bottom()),
               QStringLiteral("0"));
    const double w = box.width() / std::max<std::size_t>(values.size(), 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double h = top > 0 ? box.height() * values[i] / top : 0.0;
        p.fillRect(QRectF(box.left() + i * w + w * 0.15, box.bottom() - h, w * 0.7, h),
                   QColor(70, 110, 180));
        const QString label = labels.value(static_cast<int>(i));
        p.drawText(QPointF(box.left() + i * w + w / 2 - sm.horizontalAdvance(label) / 2,
                           box.bottom() + sm.ascent() + 2),
                   label);
    }
    p.drawText(QPointF(box.center().x() - sm.horizontalAdvance(unit) / 2,
                       box.bottom() + sm.height() + sm.ascent() + 2),
               unit);
}

// The free falls: one row each, the logger's time or the start of a fall seen
// only in the samples, the impact, the fall seen and the drop height.
void FreeFallTable(Layout& l, const EventsResult& e, EventTimes& at) {
    if (e.falls.empty()) {
        return;
    }
    const bool sampled = e.intervalS >= 0.05 - 1e-12;
    TextRows rows = {{"Time", "Source", sampled ? "Impact (g, sampled)" : "Impact (g)", "Fall seen",
                      "Drop height (m)", "Height"}};
    const std::size_t shown = std::min<std::size_t>(e.falls.size(), kReportEventRows);
    for (std::size_t i = 0; i < shown; ++i) {
        const FreeFall& f = e.falls[i];
        const bool known = f.quality != HeightQuality::Unknown;
        rows.push_back({f.fromLogger ? f.text : at.At(f.fall.startS),
                        f.fromLogger ? "logger" : "samples",
                        f.windowHasSamples ? FixedText(f.impactG, 2) : std::string("-"),
                        f.fall.samples > 0 ? FormatInt(static_cast<std::int64_t>(f.fall.samples)) +
                                                 " samples, " + DurationText(f.durationS)
                                           : std::string("none"),
                        known ? FixedText(f.heightM.low, 3) + " to " + FixedText(f.heightM.high, 3)
                              : std::string("-"),
                        HeightQualityName(f.quality)});
    }
    l.Subheading(QStringLiteral("Free falls (vector sum at most %1 g)")
                     .arg(Q(ShortestText(e.options.freeFallLevelG))));
    l.Table(rows, kSmallPt + 0.5);
    if (e.falls.size() > shown) {
        l.Paragraph(
            QStringLiteral("%1 more free falls are not listed.").arg(e.falls.size() - shown));
    }
    l.Paragraph(QStringLiteral("Height g·t²/2 over the interval of the fall's duration; coarse "
                               "when its top is above 1.5 × its bottom, unknown when no sample "
                               "is at or below the level."),
                kSmallPt + 0.5);
}

// Roll, pitch and the angle from the reference against time, with the tilt
// limit; more points than the plot has columns are cut to each column's lowest
// and highest value.
void TiltCurve(Layout& l, const EventsResult& e) {
    if (e.tilt.empty()) {
        return;
    }
    const double span = e.tilt.back().timeS;
    const double unit = span > 7200 ? 3600.0 : span > 600 ? 60.0 : 1.0;
    const QString unitName = unit == 3600.0 ? QStringLiteral("h")
                             : unit == 60.0 ? QStringLiteral("min")
                                            : QStringLiteral("s");
    Plot plot;
    plot.title = QStringLiteral("Tilt against time (limit %1° from the reference)")
                     .arg(Q(ShortestText(e.options.tiltLimitDeg)));
    plot.xLabel = QStringLiteral("time from the start (%1)").arg(unitName);
    plot.yLabel = QStringLiteral("angle (°)");
    const std::size_t n = e.tilt.size();
    // Points are means of quiet stretches: a step longer than three typical
    // steps is a stretch without one, left open.
    double gap = 0.0;
    if (n > 2) {
        std::vector<double> steps;
        for (std::size_t i = 1; i < n; ++i) {
            steps.push_back(e.tilt[i].timeS - e.tilt[i - 1].timeS);
        }
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        gap = 3.0 * steps[steps.size() / 2] / unit;
    }
    constexpr std::size_t kColumns = 800;
    const bool cut = n > 2 * kColumns;
    Series roll{QStringLiteral("roll"), kAxisColors[0], {}, {}, cut, gap};
    Series pitch{QStringLiteral("pitch"), kAxisColors[2], {}, {}, cut, gap};
    Series angle{QStringLiteral("angle from the reference"), kAxisColors[3], {}, {}, cut, gap};
    const auto value = [&](int which, const TiltPoint& t) {
        return which == 0 ? t.RollDeg() : which == 1 ? t.PitchDeg() : t.angleDeg;
    };
    Series* series[3] = {&roll, &pitch, &angle};
    if (!cut) {
        for (const TiltPoint& t : e.tilt) {
            for (int k = 0; k < 3; ++k) {
                series[k]->x.push_back(t.timeS / unit);
                series[k]->y.push_back(value(k, t));
            }
        }
    } else {
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::size_t from = c * n / kColumns, to = (c + 1) * n / kColumns;
            if (from == to) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                double lo = value(k, e.tilt[from]), hi = lo;
                for (std::size_t i = from + 1; i < to; ++i) {
                    const double v = value(k, e.tilt[i]);
                    lo = std::min(lo, v), hi = std::max(hi, v);
                }
                const double x = e.tilt[from].timeS / unit;
                series[k]->x.insert(series[k]->x.end(), {x, x});
                series[k]->y.insert(series[k]->y.end(), {lo, hi});
            }
        }
    }
    Series limit{QStringLiteral("tilt limit"), QColor(230, 120, 0), {}, {}, false, 0.0};
    limit.x = {e.tilt.front().timeS / unit, e.tilt.back().timeS / unit};
    limit.y = {e.options.tiltLimitDeg, e.options.tiltLimitDeg};
    plot.series = {roll, pitch, angle, limit};
    const double w = l.width();
    l.Space(6);
    l.Keep(210);
    l.Picture(200, [=](QPainter& p) { DrawPlot(p, QRectF(kMargin, 0, w, 200), plot); });
    l.Space(6);
}

void EventsPages(Layout& l, const EventsResult& e, std::time_t start) {
    l.Heading(QStringLiteral("Events"));
    TextRows facts;
    for (const EventFact& f : EventFacts(e, start)) {
        facts.push_back({f.name, f.value});
    }
    l.Facts(facts, 150);
    const std::vector<EventRow> rows = EventTable(e);
    EventTimes at(start);
    TextRows table = {{"Kind", "Start", "Duration", "Peak (g)", "Clipped", "First", "Last"}};
    for (std::size_t i = 0; i < rows.size() && i < kReportEventRows; ++i) {
        const EventRow& row = rows[i];
        table.push_back({EventKindName(row.kind), at.At(row.startS),
                         row.kind == EventKind::Tip ? FixedText(row.durationS.low, 1) + " s"
                                                    : DurationText(row.durationS),
                         row.kind == EventKind::Tip ? std::string("-") : FixedText(row.peakG, 3),
                         row.clipped ? "yes" : "no",
                         row.first ? FormatInt(static_cast<std::int64_t>(*row.first)) : "-",
                         row.last ? FormatInt(static_cast<std::int64_t>(*row.last)) : "-"});
    }
    l.Subheading(QStringLiteral("Event table"));
    l.Table(table, kSmallPt + 0.5);
    if (rows.size() > kReportEventRows) {
        l.Paragraph(QStringLiteral("%1 more events are not listed (the first %2 are).")
                        .arg(rows.size() - kReportEventRows)
                        .arg(kReportEventRows));
    }
    TextRows bins = {{"From (g)", "To (g)", "Events", "Time at level (s)"}};
    for (const HistogramBin& b : e.bins) {
        bins.push_back({std::isinf(b.highG) ? ShortestText(b.lowG) : ShortestText(b.lowG),
                        std::isinf(b.highG) ? std::string("inf") : ShortestText(b.highG),
                        FormatInt(static_cast<std::int64_t>(b.events)),
                        e.timeAtLevelKnown ? FixedText(b.seconds, 3) : std::string("-")});
    }
    l.Subheading(QStringLiteral("Peaks per bin of |d| and time at level"));
    l.Table(bins, kBodyPt);
    {
        QStringList labels;
        std::vector<double> counts, seconds;
        for (const HistogramBin& b : e.bins) {
            labels << (std::isinf(b.highG) ? QStringLiteral(">") + Q(ShortestText(b.lowG))
                                           : Q(ShortestText(b.highG)));
            counts.push_back(static_cast<double>(b.events));
            seconds.push_back(b.seconds);
        }
        const double w = l.width();
        const bool timeKnown = e.timeAtLevelKnown;
        l.Keep(150);
        l.Picture(140, [=](QPainter& p) {
            const double half = timeKnown ? w / 2 - 10 : w;
            DrawBars(p, QRectF(kMargin, 0, half, 140), QStringLiteral("Events per bin of peak |d|"),
                     labels, counts, QStringLiteral("bin's upper edge (g)"));
            if (timeKnown) {
                DrawBars(p, QRectF(kMargin + w / 2 + 10, 0, half, 140),
                         QStringLiteral("Time at each level of |d| (s)"), labels, seconds,
                         QStringLiteral("bin's upper edge (g)"));
            }
        });
        l.Space(8);
    }
    if (!e.slotPeaks.empty()) {
        TextRows slotRows = {{"Slot start", "Samples", "Peak |d| (g)", "Vector sum (g)"}};
        const std::size_t shown = std::min<std::size_t>(e.slotPeaks.size(), kReportEventRows);
        for (std::size_t i = 0; i < shown; ++i) {
            const TimeSlot& s = e.slotPeaks[i];
            slotRows.push_back({at.At(s.startS), FormatInt(static_cast<std::int64_t>(s.samples)),
                                s.samples ? FixedText(s.peakDynamicG, 3) : "-",
                                s.samples ? FixedText(s.peakVectorSumG, 3) : "-"});
        }
        l.Subheading(
            QStringLiteral("Peak per slot of %1 s").arg(Q(ShortestText(e.options.slotSeconds))));
        l.Table(slotRows, kSmallPt + 0.5);
        if (e.slotPeaks.size() > shown) {
            l.Paragraph(
                QStringLiteral("%1 more slots are not listed.").arg(e.slotPeaks.size() - shown));
        }
    }
    FreeFallTable(l, e, at);
    TiltCurve(l, e);
}

void VerdictPages(Layout& l, const Assessment& a) {
    l.Heading(QStringLiteral("Verdict: ") + Q(a.title));
    if (!a.usable) {
        l.Facts({{"Refused", a.refusal}});
        return;
    }
    l.Facts(
        {{"Coverage", a.coverage},
         {"Verdict", a.verdict.empty() ? "none (the band asked for is not covered)" : a.verdict}},
        80);
    TextRows figures = {{"Figure", "Value"}};
    for (const AssessFigure& f : a.figures) {
        figures.push_back({f.label, AssessFigureText(f)});
    }
    l.Table(figures, kBodyPt);
    if (!a.bands.empty()) {
        TextRows bands = {{"Axis", "From (Hz)", "To (Hz)", "Largest ratio (dB)"}};
        for (const ExceedanceBand& b : a.bands) {
            bands.push_back({std::string(1, "XYZ"[b.axis]), AssessNumber(b.startHz),
                             AssessNumber(b.endHz), AssessNumber(b.largestRatioDb)});
        }
        l.Subheading(QStringLiteral("Bands above the profile"));
        l.Table(bands, kBodyPt);
    }
    l.Paragraph(QStringLiteral("Indicative: the logger is not a class-1 instrument."));
    for (const std::string& note : a.notes) {
        l.Paragraph(Q(note), kSmallPt + 0.5);
    }
}

// The events' definitions with the options the events were found with: the
// threshold, the join, the histogram's edges, the slot, the free falls' level
// and window, the tilt limit and the reference (found or given).
std::string EventsMethodText(const EventsResult& r) {
    const EventOptions& e = r.options;
    std::string edges;
    for (const double edge : e.binEdgesG) {
        edges += (edges.empty() ? "" : ", ") + ShortestText(edge);
    }
    std::string reference = "none found (no quiet second)";
    if (r.referenceFound) {
        reference = "roll " + FixedText(r.referenceRollDeg, 1) + "°, pitch " +
                    FixedText(r.referencePitchDeg, 1) + "°, " +
                    (e.referenceGiven ? std::string("given")
                                      : std::string("the orientation held longest in the first "
                                                    "10 minutes"));
    }
    return "Events: the dynamic acceleration d = a - g, g the median of a centred 1 s window "
           "per axis; a shock is a run of |d| at or above " +
           ShortestText(e.thresholdG) + " g, runs closer than " + ShortestText(e.joinSeconds) +
           " s one event; event peaks and time at level in bins of |d| with the edges " + edges +
           " g (a bin below the first edge and one from the last up); the peak per slot of " +
           ShortestText(e.slotSeconds) + " s from the start; free falls at or below " +
           ShortestText(e.freeFallLevelG) + " g within " + ShortestText(e.fallBeforeSeconds) +
           " s before and " + ShortestText(e.fallAfterSeconds) +
           " s after the logger's event; tilt limit " + ShortestText(e.tiltLimitDeg) +
           "° from the reference, " + reference + ". g = 9.80665 m/s².";
}

// `events` is null when the events are not in the report.
void MethodPage(Layout& l, const AnalysisResult& r, const AnalysisReportOptions& o,
                const EventsResult* events) {
    l.Heading(QStringLiteral("Method"));
    l.Facts(
        {{"Window", std::string(WindowName(r.window))},
         {"Segment", FormatInt(static_cast<std::int64_t>(r.segment)) + " points, overlap " +
                         FormatInt(static_cast<std::int64_t>(r.overlapPoints)) + " points (" +
                         AnalysisFigure(r.overlap) + ")"},
         {"Averaging", FormatInt(static_cast<std::int64_t>(r.segments)) +
                           " segments, densities averaged (Welch)" +
                           (r.captures > 0 ? "; each 256-sample capture one segment" : "")},
         {"Velocity band",
          AnalysisFigure(r.band.lowHz) + " to " + AnalysisFigure(r.band.highHz) + " Hz"},
         {"High-pass", r.highPassHz > 0 ? AnalysisFigure(r.highPassHz) +
                                              " Hz, second-order Butterworth, |H|² on the density"
                                        : std::string("off")}},
        100);
    l.Paragraph(QStringLiteral(
        "Spectra: the amplitude spectrum is in peak units (a sine of amplitude A reads A at its "
        "frequency); the power spectral density in unit²/Hz, its integral over frequency the "
        "mean square. Velocity and displacement are integrated in the frequency domain from the "
        "Hann density over the velocity band."));
    l.Paragraph(QString::fromUtf8(kColumnDefinitions));
    if (events != nullptr) {
        l.Paragraph(Q(EventsMethodText(*events)));
    }
    if (!o.standards.empty()) {
        l.Paragraph(QStringLiteral(
            "Weightings: whole-body vibration is weighted by Wk (z) and Wd (x, y) of ISO 2631-1 "
            "in the frequency domain per capture or segment; machine severity reads the velocity "
            "RMS from 10 Hz to the Nyquist frequency; structural vibration the peak particle "
            "velocity after a 1 Hz zero-phase high-pass; profiles the Grms over the profile's "
            "band clipped to the record's."));
    }
    l.Paragraph(QStringLiteral(
        "The verdicts are indicative: the logger is not a class-1 instrument, and each states "
        "the band the record covers against the band the standard asks for."));
}

} // namespace

bool ParseReportPages(const std::string& list, unsigned& pages) {
    pages = 0;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string name = list.substr(at, end - at);
        bool found = false;
        for (unsigned i = 0; i < 6; ++i) {
            if (name == kPageNames[i]) {
                pages |= 1u << i;
                found = true;
            }
        }
        if (!found) {
            return false;
        }
        at = end + 1;
    }
    return pages != 0;
}

std::string ReportPagesText(unsigned pages) {
    std::string out;
    for (unsigned i = 0; i < 6; ++i) {
        if ((pages & (1u << i)) != 0) {
            out += (out.empty() ? "" : ",") + std::string(kPageNames[i]);
        }
    }
    return out;
}

bool WriteAnalysisReport(QIODevice& out, const MeasurementRecord& record,
                         const DisplayState& display, const AnalysisReportOptions& o,
                         QString* error) {
    const auto fail = [error](const QString& text) {
        if (error != nullptr) {
            *error = text;
        }
        return false;
    };
    // Steps: the analysis, the events, each verdict, then the pages.
    const int stagesBefore = 2 + static_cast<int>(o.standards.size());
    int done = 0;
    int total = stagesBefore + 1;
    const auto step = [&]() {
        ++done;
        return !o.progress || o.progress(done, total);
    };
    const auto cancelled = [&]() { return fail(QString::fromLatin1(kAnalysisReportCancelled)); };
    AnalysisResult analysis;
    const bool wantsAnalysis = (o.pages & (kReportAnalysis | kReportMethod)) != 0;
    if (wantsAnalysis) {
        const AnalysisStatus status =
            AnalyzeRecord(record, display.sampleInterval, o.analysis, analysis);
        if (status != AnalysisStatus::Ok) {
            return fail(status == AnalysisStatus::NoSamples
                            ? QStringLiteral("The document holds no samples to analyse.")
                        : status == AnalysisStatus::NoSampleRate
                            ? QStringLiteral("The document has no sampling interval.")
                            : QStringLiteral("The analysis options do not fit this record."));
        }
    }
    if (!step()) {
        return cancelled();
    }
    EventsResult events;
    const bool wantsEvents = (o.pages & kReportEvents) != 0;
    if (wantsEvents && AnalyzeEvents(record, display.sampleInterval, display.startTime, o.events,
                                     events) != EventsStatus::Ok) {
        return fail(
            QStringLiteral("The events of the document cannot be found with these options."));
    }
    if (!step()) {
        return cancelled();
    }
    const QPageSize size(o.letter ? QPageSize::Letter : QPageSize::A4);
    const QSizeF points = size.size(QPageSize::Point);
    QPdfWriter writer(&out);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QStringLiteral("Analysis report: ") + o.documentName);
    writer.setCreator(QStringLiteral("Quiverscope Recorder"));
    gMetricsDevice = &writer;
    struct Forget {
        ~Forget() { gMetricsDevice = nullptr; }
    } forget;
    Layout l(points.width(), points.height());
    bool burst = false, recorded = false;
    const std::vector<double> t =
        SampleTimes(record, display.sampleInterval, display.startTime, burst, recorded);
    if ((o.pages & kReportCover) != 0) {
        CoverPage(l, record, display, o, t, burst, recorded);
    }
    if ((o.pages & kReportGraph) != 0) {
        l.BreakPage();
        l.Heading(QStringLiteral("Time graph"));
        Plot plot = TimePlot(record, t, true);
        if (burst) {
            plot.title += QStringLiteral(" (each capture at its own time)");
        }
        const double w = l.width();
        const double h = 340;
        l.Picture(h, [plot, w, h](QPainter& p) { DrawPlot(p, QRectF(kMargin, 0, w, h), plot); });
        if (wantsEvents && (!events.shocks.empty() || !events.falls.empty())) {
            Plot marked = plot;
            marked.title =
                QStringLiteral("The same with the events (dashed) and free falls marked");
            for (const ShockEvent& s : events.shocks) {
                marked.marks.push_back({s.startS, QString()});
            }
            for (const FreeFall& f : events.falls) {
                marked.marks.push_back({f.timeS.value_or(f.fall.startS), QString()});
            }
            l.Space(12);
            l.Picture(
                h, [marked, w, h](QPainter& p) { DrawPlot(p, QRectF(kMargin, 0, w, h), marked); });
        }
    }
    if ((o.pages & kReportAnalysis) != 0) {
        l.BreakPage();
        AnalysisPages(l, analysis, record, display, o);
    }
    if (wantsEvents) {
        l.BreakPage();
        EventsPages(l, events, display.startTime);
    }
    if ((o.pages & kReportVerdicts) != 0) {
        for (const AssessOptions& standard : o.standards) {
            l.BreakPage();
            VerdictPages(l, AssessRecord(record, display.sampleInterval, standard));
            if (!step()) {
                return cancelled();
            }
        }
    }
    if ((o.pages & kReportMethod) != 0) {
        l.BreakPage();
        MethodPage(l, analysis, o, wantsEvents ? &events : nullptr);
    }
    auto& pages = l.pages();
    while (pages.size() > 1 && pages.back().empty()) {
        pages.pop_back();
    }
    done = stagesBefore;
    total = stagesBefore + static_cast<int>(pages.size());

    QPainter painter;
    if (!painter.begin(&writer)) {
        return fail(QStringLiteral("Could not start the PDF."));
    }
    // The painter's unit is then one point.
    const double scale = writer.resolution() / 72.0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (!step()) {
            painter.end();
            return cancelled();
        }
        if (i > 0 && !writer.newPage()) {
            return fail(QStringLiteral("Could not start a new page of the PDF."));
        }
        painter.resetTransform();
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const auto& draw : pages[i]) {
            draw(painter);
        }
        painter.setFont(Font(kSmallPt));
        painter.setPen(QColor(80, 80, 80));
        const QString footer =
            o.documentName + QStringLiteral("  ·  page %1 of %2").arg(i + 1).arg(pages.size());
        painter.drawText(
            QRectF(kMargin, points.height() - kMargin, points.width() - 2 * kMargin, kFooterGap),
            Qt::AlignRight | Qt::AlignVCenter, footer);
    }
    if (!painter.end()) {
        return fail(QStringLiteral("Could not finish the PDF."));
    }
    return true;
}

} // namespace quiver
