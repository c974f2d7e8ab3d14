#pragma once
// The modeless list windows of the main window (the data list and the free-fall
// events) and the graph toolbar's setup dialogs (axis, colour, view).
namespace quiver {

class CMainFrame;

class ListWindows {
public:
    explicit ListWindows(CMainFrame& frame);
    ~ListWindows();
    ListWindows(const ListWindows&) = delete;
    ListWindows& operator=(const ListWindows&) = delete;

    void ImportDataToList();   // 32836: marks the list and starts main-frame timer 3
    void OnListTimer();        // main-frame timer 3: opens the data list window
    void ShowFreeFallEvents(); // 32903

    bool listWindowOpened() const;
    bool freeFallWindowOpened() const;

    void AxisSetup();  // 32868
    void ColorSetup(); // 32845
    void ViewSetup();  // 32881

private:
    CMainFrame& frame_;
};

} // namespace quiver
