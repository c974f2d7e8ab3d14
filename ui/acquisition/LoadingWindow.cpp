#include "ui/acquisition/LoadingWindow.h"

#include "ui/common/DialogUnits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

namespace quiver {

namespace {
constexpr int kWidthDu = 128;
constexpr int kHeightDu = 12;
// With the Cancel button: the bar, then the button centred below it.
constexpr int kButtonWidthDu = 50;
constexpr int kButtonHeightDu = 14;
constexpr int kButtonGapDu = 4;
constexpr qint64 kExposeWaitMs = 500;
} // namespace

QPoint LoadingWindowDownloadPosition(const QRect& viewGlobal, const QSize& windowSize) {
    const int x = viewGlobal.left() + (viewGlobal.width() - windowSize.width()) / 2;
    const int y = viewGlobal.top() + 4 * windowSize.height();
    return {x, y};
}

QPoint CenteredPosition(const QRect& ownerGlobal, const QSize& windowSize) {
    return {ownerGlobal.left() + (ownerGlobal.width() - windowSize.width()) / 2,
            ownerGlobal.top() + (ownerGlobal.height() - windowSize.height()) / 2};
}

CLoadingWindow::CLoadingWindow(QWidget* owner) : QDialog(owner), bar_(new QProgressBar(this)) {
    setWindowTitle(QStringLiteral("Loading..."));
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(DialogUnits::DialogFont(QStringLiteral("Arial"), 10));
    const DialogUnits du(font());
    setFixedSize(du.X(kWidthDu), du.Y(kHeightDu));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    bar_->setTextVisible(false);
    bar_->setRange(0, 100);
    bar_->setValue(0);
}

void CLoadingWindow::SetCancel(std::function<void()> onCancel) {
    onCancel_ = std::move(onCancel);
    const DialogUnits du(font());
    if (cancel_ == nullptr) {
        cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
        cancel_->setObjectName(QStringLiteral("loadingCancel"));
        connect(cancel_, &QPushButton::clicked, this, [this] {
            cancel_->setEnabled(false);
            if (onCancel_) {
                onCancel_();
            }
        });
        layout()->setContentsMargins(0, 0, 0, du.Y(kButtonGapDu));
        static_cast<QVBoxLayout*>(layout())->addSpacing(du.Y(kButtonGapDu));
        static_cast<QVBoxLayout*>(layout())->addWidget(cancel_, 0, Qt::AlignHCenter);
        cancel_->setFixedSize(du.X(kButtonWidthDu), du.Y(kButtonHeightDu));
        bar_->setFixedHeight(du.Y(kHeightDu));
        setFixedSize(du.X(kWidthDu), du.Y(kHeightDu + kButtonHeightDu + 2 * kButtonGapDu));
    }
    cancel_->setEnabled(true);
}

void CLoadingWindow::SetRange(int low, int high) {
    bar_->setRange(low, high);
}

void CLoadingWindow::SetPosition(int position) {
    bar_->setValue(position);
    if (bar_->isVisible()) {
        bar_->repaint();
    }
}

int CLoadingWindow::Position() const {
    return bar_->value();
}

int CLoadingWindow::Maximum() const {
    return bar_->maximum();
}

void CLoadingWindow::ShowNow() {
    show();
    bar_->show();
    QCoreApplication::sendPostedEvents(this, 0);
    QCoreApplication::sendPostedEvents(bar_, 0);
    // The window system shows a new window asynchronously, and a window that is
    // not exposed yet cannot be painted. Its expose is let in here, and nothing
    // else that could start other work: no input, no timers, no sockets. The
    // wait is bounded, so a window that never appears costs a moment only.
    QElapsedTimer waited;
    waited.start();
    constexpr auto kFlags = QEventLoop::ExcludeUserInputEvents |
                            QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    while (windowHandle() != nullptr && !windowHandle()->isExposed() &&
           waited.elapsed() < kExposeWaitMs) {
        QCoreApplication::processEvents(kFlags, 10);
        QThread::msleep(2);
    }
    repaint();
}

void CLoadingWindow::CenterOnOwner() {
    QRect area;
    if (const QWidget* owner = parentWidget()) {
        area = owner->window()->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    move(CenteredPosition(area, frameGeometry().size()));
}

void CLoadingWindow::PlaceOnView(const QWidget* view) {
    // The platform window is made first so that the frame's size is known where
    // the platform tells it.
    create();
    CenterOnOwner();
    if (view == nullptr) {
        return;
    }
    const QRect viewGlobal(view->mapToGlobal(QPoint(0, 0)), view->size());
    move(LoadingWindowDownloadPosition(viewGlobal, frameGeometry().size()));
}

CLoadingWindow* LoadingWindowSlot::Ensure() {
    if (window_.isNull()) {
        window_ = new CLoadingWindow(owner_);
    }
    return window_;
}

void LoadingWindowSlot::Destroy() {
    if (!window_.isNull()) {
        window_->hide();
        delete window_.data();
        window_.clear();
    }
}

} // namespace quiver
