#pragma once
// The waterfall of the repeated spectral reading: one row per burst, the newest
// at the top, one cell per frequency bin coloured by its level on a
// logarithmic scale whose legend is drawn on the right. Cells are filled
// rectangles in device-independent coordinates, so the plot stays sharp at any
// device pixel ratio.
#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

namespace quiver {

class CWaterfallPlot : public QWidget {
    Q_OBJECT
public:
    explicit CWaterfallPlot(QWidget* parent = nullptr);

    // `rows` newest first, each one level per bin of `frequencyHz`; `depth`
    // rows are drawn whatever the count (the empty ones stay blank).
    void SetData(std::vector<double> frequencyHz, std::vector<std::vector<double>> rows, int depth,
                 const QString& levelLabel);
    int rowCount() const { return static_cast<int>(rows_.size()); }
    QSize sizeHint() const override { return {640, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> frequencyHz_;
    std::vector<std::vector<double>> rows_;
    int depth_ = 60;
    QString levelLabel_;
};

// The colour of a level at `fraction` (0 lowest, 1 highest) of the scale: dark
// blue through cyan, green and yellow to red.
QColor WaterfallColor(double fraction);

} // namespace quiver
