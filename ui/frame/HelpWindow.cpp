#include "ui/frame/HelpWindow.h"

#include "base/DataFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace quiver {

QStringList HelpFolders() {
    return DataFolders();
}

QString FindHelpFile(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QFileInfo info(QDir(folder).filePath(QStringLiteral("help.html")));
        if (info.isFile() && info.isReadable()) {
            return info.absoluteFilePath();
        }
    }
    return {};
}

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Quiverscope Recorder Help"));
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(760, 640);
}

bool CHelpWindow::ShowFile(const QString& path) {
    if (!QFileInfo(path).isReadable()) {
        return false;
    }
    browser_->setSource(QUrl::fromLocalFile(path));
    return !browser_->toHtml().isEmpty();
}

} // namespace quiver
