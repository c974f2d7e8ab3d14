#pragma once
// The "Loading..." window: a small modeless window of the main frame holding one
// progress bar that fills it. The memory download and the spectral reading show
// it, step its bar and destroy it. While the acquisition can be given up it also
// has a Cancel button (SetCancel); otherwise it has no buttons.
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QProgressBar;
class QPushButton;

namespace quiver {

// Top-left corner for the window during a download: centred horizontally on the
// graph view, its top four times its own height below the view's top (global
// coordinates).
QPoint LoadingWindowDownloadPosition(const QRect& viewGlobal, const QSize& windowSize);

// Top-left corner that centres a window of `windowSize` on `ownerGlobal`.
QPoint CenteredPosition(const QRect& ownerGlobal, const QSize& windowSize);

class CLoadingWindow : public QDialog {
    Q_OBJECT
public:
    explicit CLoadingWindow(QWidget* owner);

    // Adds the Cancel button below the bar: a click disables it and calls
    // `onCancel` (which asks the acquisition to stop; the acquisition closes the
    // window when it has).
    void SetCancel(std::function<void()> onCancel);
    QPushButton* cancelButton() const { return cancel_; }

    void SetRange(int low, int high);
    // Moves the bar and paints it at once: the download and the spectral start run
    // on the user-interface thread without returning to the event loop between
    // blocks, so a queued repaint would only show at the end.
    void SetPosition(int position);
    int Position() const;
    int Maximum() const;

    // Shows the window and its bar and paints them before returning.
    void ShowNow();

    // Centres the window on its owner (or the screen without one).
    void CenterOnOwner();
    // Centres it, then moves it onto `view` as the download places it.
    void PlaceOnView(const QWidget* view);

    QProgressBar* bar() const { return bar_; }

protected:
    // Escape does not close it: the acquisition that showed it closes it.
    void reject() override {}

private:
    QProgressBar* bar_;
    QPushButton* cancel_ = nullptr;
    std::function<void()> onCancel_;
};

// The main frame's hold on the one loading window: created on demand, destroyed
// by whoever finished with it. "Loading" in the command rules means it exists.
class LoadingWindowSlot {
public:
    explicit LoadingWindowSlot(QWidget* owner) : owner_(owner) {}
    ~LoadingWindowSlot() { Destroy(); }
    LoadingWindowSlot(const LoadingWindowSlot&) = delete;
    LoadingWindowSlot& operator=(const LoadingWindowSlot&) = delete;

    // The window, created if it does not exist yet.
    CLoadingWindow* Ensure();
    // Closes and destroys the window if it exists.
    void Destroy();
    CLoadingWindow* Get() const { return window_.data(); }
    bool Exists() const { return !window_.isNull(); }

private:
    QWidget* owner_;
    // Guarded: the owner deletes its child windows when it goes first.
    QPointer<CLoadingWindow> window_;
};

} // namespace quiver
