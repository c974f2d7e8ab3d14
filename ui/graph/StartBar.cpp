#include "ui/graph/StartBar.h"

#include "graph/GraphImages.h"
#include "ui/common/DialogUnits.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>

namespace quiver {

CStartBar::CStartBar(QWidget* parent) : QWidget(parent) {
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    const DialogUnits du(DialogUnits::DialogFont(QStringLiteral("Arial"), 8));
    static const char* const texts[5] = {"LOGGER SET", "Download Data", "RUN",
                                         "Open Existing Document", "Help"};
    for (int k = 0; k < 5; ++k) {
        auto* b = new QPushButton(this);
        const QRect r = du.Rect(7, 4 + 40 * k, 117, 38);
        b->setGeometry(r);
        b->setFlat(true);
        b->setAccessibleName(QString::fromLatin1(texts[k]));
        b->setToolTip(QString::fromLatin1(texts[k]));
        b->setIcon(
            QIcon(QPixmap::fromImage(StartButtonImage(QString::fromLatin1(texts[k]), r.size()))));
        b->setIconSize(r.size());
        buttons_[static_cast<std::size_t>(k)] = b;
    }
    connect(buttons_[0], &QPushButton::clicked, this, &CStartBar::loggerSetClicked);
    connect(buttons_[1], &QPushButton::clicked, this, &CStartBar::downloadClicked);
    connect(buttons_[2], &QPushButton::clicked, this, &CStartBar::runClicked);
    connect(buttons_[3], &QPushButton::clicked, this, &CStartBar::openClicked);
    connect(buttons_[4], &QPushButton::clicked, this, &CStartBar::helpClicked);
    const QRect last = buttons_[4]->geometry();
    resize(last.right() + du.X(7), last.bottom() + du.Y(4));
}

} // namespace quiver
