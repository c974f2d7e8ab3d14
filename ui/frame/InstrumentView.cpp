#include "ui/frame/InstrumentView.h"

#include <QAction>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>

namespace quiver {

namespace {

// The transparent colour of the instrument picture (its bottom-left pixel).
const QColor kPictureKey{255, 0, 255};

QFont TreeFont() {
    // Arial, 30 pixels high and 8 pixels per average character: a tall,
    // narrow face.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(30);
    const int natural = QFontMetrics(font).averageCharWidth();
    if (natural > 0) {
        font.setStretch(std::clamp(100 * 8 / natural, 1, 4000));
    }
    return font;
}

} // namespace

CInstrumentView::CInstrumentView(std::vector<MenuEntry> menuEntries, QWidget* parent)
    : QTreeWidget(parent), menuEntries_(std::move(menuEntries)) {
    setObjectName(QStringLiteral("instrumentView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setIconSize(QSize(25, 81));
    setFont(TreeFont());
    setMinimumWidth(0);
    menuRunner = [](QMenu& menu, const QPoint& globalPos) { menu.exec(globalPos); };
    InitialUpdate();
}

QImage CInstrumentView::InstrumentImage() {
    QImage image(25, 81, QImage::Format_RGB32);
    image.fill(kPictureKey);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // USB plug on top, then the body with its LED and three axis marks.
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(190, 190, 190));
    p.drawRect(8, 1, 8, 10);
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(10, 3, 1, 3);
    p.drawRect(13, 3, 1, 3);
    p.setBrush(QColor(40, 90, 160));
    p.drawRoundedRect(2, 11, 20, 68, 4, 4);
    p.setBrush(QColor(60, 210, 80));
    p.drawEllipse(9, 17, 6, 6);
    p.setPen(QColor(230, 230, 230));
    p.drawLine(7, 34, 17, 34);
    p.drawLine(7, 44, 17, 44);
    p.drawLine(7, 54, 17, 54);
    p.drawLine(12, 60, 12, 72);
    p.end();
    return image;
}

void CInstrumentView::InitialUpdate() {
    clear();
    const QImage picture = InstrumentImage();
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setMask(QBitmap::fromImage(
        picture.createMaskFromColor(picture.pixel(0, picture.height() - 1), Qt::MaskInColor)));
    auto* root = new QTreeWidgetItem(QStringList{QStringLiteral("-Datalogger")});
    root->setIcon(0, QIcon(pixmap));
    addTopLevelItem(root);
}

bool CInstrumentView::ShowContextMenuAt(const QPoint& viewportPos) {
    QTreeWidgetItem* hit = itemAt(viewportPos);
    if (hit == nullptr) {
        return false;
    }
    setCurrentItem(hit);
    emit contextMenuAboutToShow();
    QMenu menu(this);
    for (const MenuEntry& entry : menuEntries_) {
        if (entry.action == nullptr) {
            menu.addSeparator();
            continue;
        }
        QAction* item = menu.addAction(entry.text);
        item->setEnabled(entry.action->isEnabled());
        // Queued, so that the command runs after the menu has closed.
        connect(item, &QAction::triggered, entry.action, &QAction::trigger, Qt::QueuedConnection);
    }
    menuRunner(menu, viewport()->mapToGlobal(viewportPos));
    return true;
}

void CInstrumentView::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenuAt(viewport()->mapFromGlobal(event->globalPos()));
    event->accept();
}

} // namespace quiver
