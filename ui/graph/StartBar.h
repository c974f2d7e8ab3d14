#pragma once
// The start-screen command bar: a borderless child of the graph view with five
// stacked image buttons, each 117 x 38 dialog units, shown until the first
// measurement. Each button emits its own signal; the main frame connects them
// to its commands.
#include <QWidget>

#include <array>

class QPushButton;

namespace quiver {

class CStartBar : public QWidget {
    Q_OBJECT
public:
    explicit CStartBar(QWidget* parent = nullptr);

    // Top to bottom: "LOGGER SET", "Download Data", "RUN", "Open Existing
    // Document", "Help".
    QPushButton* button(int k) const { return buttons_[static_cast<std::size_t>(k)]; }

signals:
    void loggerSetClicked();
    void downloadClicked();
    void runClicked();
    void openClicked();
    void helpClicked();

private:
    std::array<QPushButton*, 5> buttons_{};
};

} // namespace quiver
