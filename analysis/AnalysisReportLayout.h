#pragma once
// The analysis report's drawing, for analysis/AnalysisReport*.cpp only: the page's
// measures and fonts, text measured against the PDF, the plots over two axes
// and the bars, and the layout of blocks top to bottom over the pages.
#include "analysis/AnalysisText.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quiver::report {

// The page is drawn in points (72 per inch).
inline constexpr double kMargin = 50.0;
inline constexpr double kFooterGap = 24.0;
inline constexpr double kBodyPt = 9.0;
inline constexpr double kSmallPt = 7.5;
inline constexpr double kHeadingPt = 14.0;
// Columns the record's curve is cut to.
inline constexpr int kGraphColumns = 1600;

inline const QColor kAxisColors[4] = {QColor(200, 30, 30), QColor(20, 140, 40), QColor(30, 60, 200),
                                      QColor(90, 90, 90)};

// The device text is measured for: the PDF, at 72 dots per inch (a font's
// metrics without a device are the screen's). Set while a report is drawn.
inline const QPaintDevice* gMetricsDevice = nullptr;

QFontMetricsF Fm(const QFont& font);
QString Q(const std::string& s);
QFont Font(double pt, bool bold = false);
// A tick's figure, 0 for a value within rounding of it.
QString TickText(double v);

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

// Draws `plot` in `r`.
void DrawPlot(QPainter& p, const QRectF& r, const Plot& plot);
// Bars of `values` over the bins' labels in `r`, with a title and the largest
// value at the axis.
void DrawBars(QPainter& p, const QRectF& r, const QString& title, const QStringList& labels,
              const std::vector<double>& values, const QString& unit);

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

} // namespace quiver::report
