#pragma once
// The spectrum plot of the Analysis window: level over frequency for a few
// curves, linear or logarithmic on either axis, with its grid, tick labels and
// a legend. Painted with QPainter in device-independent coordinates and
// cosmetic pens, so it stays sharp at any device pixel ratio.
#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

namespace quiver {

struct PlotCurve {
    QString name;
    QColor color;
    std::vector<double> values; // one per frequency
    bool dashed = false;
};

class CSpectrumPlot : public QWidget {
    Q_OBJECT
public:
    explicit CSpectrumPlot(QWidget* parent = nullptr);

    void SetData(std::vector<double> frequencyHz, std::vector<PlotCurve> curves,
                 const QString& levelLabel);
    void Clear();
    void SetLogFrequency(bool on);
    void SetLogLevel(bool on);

    const std::vector<PlotCurve>& curves() const { return curves_; }
    QSize sizeHint() const override { return {640, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> frequencyHz_;
    std::vector<PlotCurve> curves_;
    QString levelLabel_;
    bool logFrequency_ = false;
    bool logLevel_ = true;
};

// The ticks of an axis from `low` to `high`: for a linear axis steps of 1, 2 or
// 5 times a power of ten (about `count` of them), for a logarithmic one the
// powers of ten inside the range (both ends when none is).
std::vector<double> PlotTicks(double low, double high, bool logarithmic, int count = 6);
// A tick value as short text ("0.5", "20", "1e-06").
QString PlotTickText(double value);

} // namespace quiver
