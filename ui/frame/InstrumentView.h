#pragma once
// The tree pane left of the graph: one item "-Datalogger" with the instrument's
// picture, and a right-click menu of the instrument commands. The menu's entries
// carry texts of their own but run the main window's actions and take their
// enabled state, so the command rules apply to them as well.
#include <QString>
#include <QTreeWidget>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace quiver {

class CInstrumentView : public QTreeWidget {
    Q_OBJECT
public:
    struct MenuEntry {
        QString text;
        QAction* action; // nullptr: a separator
    };
    explicit CInstrumentView(std::vector<MenuEntry> menuEntries, QWidget* parent = nullptr);

    // Clears the tree and inserts the one root item again.
    void InitialUpdate();

    // A right click at `viewportPos`: when it hits an item, selects it and shows
    // the menu there; false when no item is hit (no menu).
    bool ShowContextMenuAt(const QPoint& viewportPos);

    // Runs a built menu; the default shows it at the global position and waits.
    // Tests replace it to look at the menu without blocking.
    std::function<void(QMenu&, const QPoint& globalPos)> menuRunner;

    // The 25 x 81 instrument picture.
    static QImage InstrumentImage();

signals:
    // Emitted before the menu shows, so that the command rules can be applied.
    void contextMenuAboutToShow();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::vector<MenuEntry> menuEntries_;
};

} // namespace quiver
