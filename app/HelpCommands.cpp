#include "app/HelpCommands.h"

#include "app/FrameContext.h"
#include "base/Prompts.h"
#include "ui/frame/AboutDlg.h"
#include "ui/frame/HelpWindow.h"

namespace quiver {

HelpCommands::HelpCommands(FrameContext& frame) : frame_(frame), helpFolders_(HelpFolders()) {}

HelpCommands::~HelpCommands() {
    delete helpWindow_.data();
}

CHelpWindow* HelpCommands::helpWindow() const {
    return helpWindow_.data();
}

void HelpCommands::ShowHelp() {
    IPrompts& prompts = frame_.prompts();
    const QString path = FindHelpFile(helpFolders_);
    if (path.isEmpty()) {
        prompts.ShowMessage(QStringLiteral("Cannot open the help file help.html: it is not in %1.")
                                .arg(helpFolders_.join(QStringLiteral(" or "))),
                            PromptIcon::Error);
        return;
    }
    if (helpWindow_.isNull()) {
        helpWindow_ = new CHelpWindow(&frame_.mainWindow());
        helpWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (!helpWindow_->ShowFile(path)) {
        prompts.ShowMessage(QStringLiteral("Cannot open the help file %1.").arg(path),
                            PromptIcon::Error);
        return;
    }
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

void HelpCommands::ShowAbout() {
    CAboutDlg about(&frame_.mainWindow());
    about.exec();
}

} // namespace quiver
