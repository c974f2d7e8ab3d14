#pragma once
// The Help menu of the main window: the user guide in its own window (the
// help.html found in the help folders) and the About box.
#include <QPointer>
#include <QStringList>

namespace quiver {

class CHelpWindow;
class FrameContext;

class HelpCommands {
public:
    explicit HelpCommands(FrameContext& frame);
    ~HelpCommands();
    HelpCommands(const HelpCommands&) = delete;
    HelpCommands& operator=(const HelpCommands&) = delete;

    void ShowHelp();  // 32779 "Help topics", also the start screen's Help button
    void ShowAbout(); // 57664

    // The folders searched for help.html (tests point it elsewhere).
    void SetHelpFolders(const QStringList& folders) { helpFolders_ = folders; }
    // The help window, null until the guide was shown and after it closed.
    CHelpWindow* helpWindow() const;

private:
    FrameContext& frame_;
    QStringList helpFolders_;
    QPointer<CHelpWindow> helpWindow_;
};

} // namespace quiver
