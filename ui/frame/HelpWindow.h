#pragma once
// The user guide: help.html, looked for in the program's data folders (see
// base/DataFolders.h), shown in a window of the program.
#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;

namespace quiver {

// The folders searched for help.html, in order: DataFolders().
QStringList HelpFolders();
// The first existing help.html in `folders`; empty when there is none.
QString FindHelpFile(const QStringList& folders);

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);
    // Shows the file; false when it cannot be read.
    bool ShowFile(const QString& path);
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

} // namespace quiver
