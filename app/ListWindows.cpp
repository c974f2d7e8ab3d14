#include "app/ListWindows.h"

#include "app/MainFrame.h"

namespace quiver {

ListWindows::ListWindows(CMainFrame& frame) : frame_(frame) {}
ListWindows::~ListWindows() = default;

void ListWindows::ImportDataToList() {}
void ListWindows::OnListTimer() {
    frame_.timer(3).stop();
}
void ListWindows::ShowFreeFallEvents() {}
bool ListWindows::listWindowOpened() const {
    return false;
}
bool ListWindows::freeFallWindowOpened() const {
    return false;
}
void ListWindows::AxisSetup() {}
void ListWindows::ColorSetup() {}
void ListWindows::ViewSetup() {}

} // namespace quiver
