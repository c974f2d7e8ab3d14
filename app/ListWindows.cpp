#include "app/ListWindows.h"

#include "app/MainFrame.h"
#include "document/QMDoc.h"
#include "ui/graph/QMView.h"
#include "ui/lists/DataListDlg.h"
#include "ui/lists/FreeFallDlg.h"
#include "ui/setup/AxisSetupDlg.h"
#include "ui/setup/ColorSetupDlg.h"
#include "ui/setup/ViewSetupDlg.h"

#include <QGuiApplication>
#include <QScreen>

namespace quiver {

namespace {

// Centres a window without owner on the screen the main window is on.
void CentreOn(QWidget& window, const QWidget& frame) {
    QScreen* screen = frame.screen() != nullptr ? frame.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    window.move(area.center() - window.rect().center());
}

} // namespace

ListWindows::ListWindows(CMainFrame& frame) : frame_(frame) {}

ListWindows::~ListWindows() {
    // The windows read the frame's document: they go before it, without
    // telling the frame (which is going too) that they closed.
    for (QDialog* window :
         {static_cast<QDialog*>(dataList_.data()), static_cast<QDialog*>(freeFall_.data())}) {
        if (window != nullptr) {
            QObject::disconnect(window, nullptr, &frame_, nullptr);
            delete window;
        }
    }
}

CDataListDlg* ListWindows::dataList() const {
    return dataList_.data();
}

CFreeFallDlg* ListWindows::freeFall() const {
    return freeFall_.data();
}

void ListWindows::ImportDataToList() {
    if (dataList_) {
        return;
    }
    listWindowOpened_ = true;
    // The window is created marked for a rebuild; the timer opens it.
    frame_.timer(3).start(10);
}

void ListWindows::OnListTimer() {
    frame_.timer(3).stop();
    if (dataList_) {
        return;
    }
    auto* window = new CDataListDlg(frame_.doc());
    window->SetReadingActiveQuery([this] { return frame_.flags().readingActive; });
    dataList_ = window;
    Opened(*window, listWindowOpened_);
}

void ListWindows::ShowFreeFallEvents() {
    if (freeFall_) {
        return;
    }
    auto* window = new CFreeFallDlg(frame_.doc());
    freeFall_ = window;
    Opened(*window, freeFallWindowOpened_);
}

void ListWindows::Opened(QDialog& window, bool& flag) {
    flag = true;
    window.setAttribute(Qt::WA_DeleteOnClose);
    // An open list does not keep the program running once the main window
    // has closed.
    window.setAttribute(Qt::WA_QuitOnClose, false);
    // Printing a list is offered only while its window is open: the flag falls
    // the moment the window closes, not at some later repaint of the graph.
    QObject::connect(&window, &QDialog::finished, &frame_, [this, &flag] {
        flag = false;
        frame_.RefreshCommandStates();
    });
    CentreOn(window, frame_);
    window.show();
    frame_.RefreshCommandStates();
}

void ListWindows::AxisSetup() {
    CQMView& view = frame_.view();
    DisplayState& display = frame_.doc().display();
    CAxisSetupDlg dialog(display, frame_.flags().readingActive, frame_.prompts(), &view);
    if (runModal(dialog) != QDialog::Accepted) {
        return;
    }
    LiveWindow& live = view.model().state().live;
    live.index = axis_setup::LiveWindowIndexFor(live.sizes, live.index, display.shownCount,
                                                display.firstIndex);
    frame_.settings().axisLow = display.axisLow;
    frame_.settings().axisHigh = display.axisHigh;
    view.ResetZoom();
    view.InvalidateGraph();
}

void ListWindows::ColorSetup() {
    CQMView& view = frame_.view();
    ColorSettings colors = view.colors();
    CColorSetupDlg dialog(colors, &view);
    if (runModal(dialog) != QDialog::Accepted) {
        return;
    }
    frame_.settings().colors = colors;
    view.SetColors(colors);
}

void ListWindows::ViewSetup() {
    CQMView& view = frame_.view();
    ViewOptions options = view.viewOptions();
    CViewSetupDlg dialog(options, &view);
    if (runModal(dialog) != QDialog::Accepted) {
        return;
    }
    frame_.settings().view = options;
    view.SetViewOptions(options);
}

} // namespace quiver
