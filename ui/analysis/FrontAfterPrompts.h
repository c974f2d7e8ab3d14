#pragma once
// The prompts (file dialogs, messages) belong to the main window: as one
// closes, the window manager hands the focus back to the main window, which
// comes to the front over the window that asked. Held over the prompts a
// window opens for itself, this brings that window back to the front when it
// ends.
#include <QPointer>
#include <QWidget>

namespace quiver {

class FrontAfterPrompts {
public:
    explicit FrontAfterPrompts(QWidget& asker) : asker_(&asker) {}
    FrontAfterPrompts(const FrontAfterPrompts&) = delete;
    FrontAfterPrompts& operator=(const FrontAfterPrompts&) = delete;
    ~FrontAfterPrompts() {
        QWidget* window = asker_ ? asker_->window() : nullptr;
        if (window != nullptr && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    }

private:
    QPointer<QWidget> asker_;
};

} // namespace quiver
