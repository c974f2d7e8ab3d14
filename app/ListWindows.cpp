#include "app/ListWindows.h"

#include "app/FrameContext.h"
#include "base/Prompts.h"
#include "base/Settings.h"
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

constexpr int kListOpenDelayMs = 10;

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

ListWindows::ListWindows(FrameContext& frame) : frame_(frame) {
    listTimer_.setInterval(kListOpenDelayMs);
    QObject::connect(&listTimer_, &QTimer::timeout, [this] { OnListTimer(); });
}

ListWindows::~ListWindows() {
    // The windows read the frame's document: they go before it, without
    // telling the frame (which is going too) that they closed.
    for (QDialog* window :
         {static_cast<QDialog*>(dataList_.data()), static_cast<QDialog*>(freeFall_.data())}) {
        if (window != nullptr) {
            QObject::disconnect(window, nullptr, &frame_.mainWindow(), nullptr);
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
    listTimer_.start(kListOpenDelayMs);
}

void ListWindows::OnListTimer() {
    listTimer_.stop();
    if (!dataList_) {
        auto* window = new CDataListDlg(frame_.doc());
        window->SetReadingActiveQuery([this] { return frame_.flags().readingActive; });
        dataList_ = window;
        Opened(*window, listWindowOpened_);
    }
    frame_.RefreshCommandStates();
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
    QObject::connect(&window, &QDialog::finished, &frame_.mainWindow(), [this, &flag] {
        flag = false;
        frame_.RefreshCommandStates();
    });
    CentreOn(window, frame_.mainWindow());
    window.show();
    frame_.RefreshCommandStates();
}

void ListWindows::AxisSetup() {
    CQMView& view = frame_.view();
    CQMDoc& doc = frame_.doc();
    const DisplayState& display = doc.display();
    CAxisSetupDlg dialog(display, frame_.settings(), frame_.flags().readingActive, frame_.prompts(),
                         &view);
    if (runModal(dialog) != QDialog::Accepted) {
        return;
    }
    const axis_setup::Ranges& ranges = dialog.ranges();
    doc.SetAxisRanges(ranges.low, ranges.high, ranges.first, ranges.last);
    LiveWindow& live = view.model().state().live;
    live.index = axis_setup::LiveWindowIndexFor(live.sizes, live.index, display.shownCount,
                                                display.firstIndex);
    view.ResetZoom();
    view.InvalidateGraph();
}

void ListWindows::ColorSetup() {
    CQMView& view = frame_.view();
    CColorSetupDlg dialog(frame_.settings().colors, &view);
    if (runModal(dialog) == QDialog::Accepted) {
        view.SettingsChanged();
    }
}

void ListWindows::ViewSetup() {
    CQMView& view = frame_.view();
    CViewSetupDlg dialog(frame_.settings().view, &view);
    if (runModal(dialog) == QDialog::Accepted) {
        view.SettingsChanged();
    }
}

} // namespace quiver
