#include "ui/acquisition/UpDownButtons.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quiver {

CUpDownButtons::CUpDownButtons(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* button : {up_, down_}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { emit stepRequested(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { emit stepRequested(-1); });
}

int SteppedValue(int value, int delta, int low, int high) {
    const long long next = static_cast<long long>(value) + delta;
    return static_cast<int>(std::clamp<long long>(next, low, high));
}

} // namespace quiver
