#pragma once
// The modeless list windows of the main window (the data list and the free-fall
// events) and the graph toolbar's setup dialogs (axis, colour, view). The list
// windows have no owner; each exists only while it is open, and its "opened"
// flag (which enables printing that list) is cleared as soon as it closes.
// The setup dialogs edit the settings in place; the graph is painted again
// after OK.
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace quiver {

class CDataListDlg;
class CFreeFallDlg;
class FrameContext;

class ListWindows {
public:
    explicit ListWindows(FrameContext& frame);
    ~ListWindows();
    ListWindows(const ListWindows&) = delete;
    ListWindows& operator=(const ListWindows&) = delete;

    void ImportDataToList();   // 32836: marks the list and starts the list timer
    void ShowFreeFallEvents(); // 32903

    // Opens the data list window 10 ms after the command.
    QTimer& listTimer() { return listTimer_; }
    void OnListTimer();

    bool listWindowOpened() const { return listWindowOpened_; }
    bool freeFallWindowOpened() const { return freeFallWindowOpened_; }

    // The open windows, null while closed.
    CDataListDlg* dataList() const;
    CFreeFallDlg* freeFall() const;

    void AxisSetup();  // 32868
    void ColorSetup(); // 32845
    void ViewSetup();  // 32881

    // Runs a modal setup dialog and gives its result; tests answer through it
    // instead of a blocking exec().
    std::function<int(QDialog&)> runModal = [](QDialog& dialog) { return dialog.exec(); };

private:
    void Opened(QDialog& window, bool& flag);

    FrameContext& frame_;
    QTimer listTimer_;
    QPointer<CDataListDlg> dataList_;
    QPointer<CFreeFallDlg> freeFall_;
    bool listWindowOpened_ = false;
    bool freeFallWindowOpened_ = false;
};

} // namespace quiver
