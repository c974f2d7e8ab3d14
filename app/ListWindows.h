#pragma once
// The modeless list windows of the main window (the data list and the free-fall
// events) and the graph toolbar's setup dialogs (axis, colour, view). The list
// windows have no owner; each exists only while it is open, and its "opened"
// flag (which enables printing that list) is cleared as soon as it closes.
#include <QDialog>
#include <QPointer>

#include <functional>

namespace quiver {

class CMainFrame;
class CDataListDlg;
class CFreeFallDlg;

class ListWindows {
public:
    explicit ListWindows(CMainFrame& frame);
    ~ListWindows();
    ListWindows(const ListWindows&) = delete;
    ListWindows& operator=(const ListWindows&) = delete;

    void ImportDataToList();   // 32836: marks the list and starts main-frame timer 3
    void OnListTimer();        // main-frame timer 3: opens the data list window
    void ShowFreeFallEvents(); // 32903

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

    CMainFrame& frame_;
    QPointer<CDataListDlg> dataList_;
    QPointer<CFreeFallDlg> freeFall_;
    bool listWindowOpened_ = false;
    bool freeFallWindowOpened_ = false;
};

} // namespace quiver
