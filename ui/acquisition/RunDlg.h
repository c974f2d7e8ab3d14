#pragma once
// The run dialog: chooses the live sampling interval and the number of points
// while polling once a second for the logger, then starts the live reading. Its
// link keeps the device open for the reading, and the link's timer (standing in
// for the link's hidden window) paces one sample per interval.
#include "ui/acquisition/PollingDialog.h"

#include <QTimer>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quiver {

class CLinkThread;
class CLoggerLink;
class CUpDownButtons;
class IClock;
class IPrompts;
class IUsbBackend;

class CRunDlg : public CPollingDialog {
    Q_OBJECT
public:
    CRunDlg(IUsbBackend& backend, IPrompts& prompts, IClock& clock, CLinkThread& linkThread,
            QWidget* parent = nullptr);
    ~CRunDlg() override;

    // What RUN does once the dialog has closed: start the live reading on the
    // link with `points` requested points; true when it runs or its start is on
    // its way (the owner then ends a start that fails). Set by the owner.
    using StartReading = std::function<bool(CLoggerLink& link, int points)>;
    void SetStartReading(StartReading start) { startReading_ = std::move(start); }

    // The opening steps; the owner then runs the dialog modally (tests show it
    // and drive it with events instead).
    void Prepare(int& rateIndex, std::string& pointsText);
    bool readingStarted() const { return readingStarted_; }

    void OnSpinStep(int delta);

    int requestedPoints() const { return requestedPoints_; }

    // The link's window and its timer 1: created on the first RUN (its creation
    // probes the logger) and kept for the program's life.
    bool linkWindowExists() const { return linkWindowExists_; }
    void EnsureLinkWindow();
    // How the creation probes the logger; ProbeLogger on the link unless the
    // owner runs it elsewhere (on the thread that carries the link's exchanges).
    using Probe = std::function<void(CLoggerLink& link)>;
    void SetProbe(Probe probe) { probe_ = std::move(probe); }
    QTimer& linkTimer() { return linkTimer_; }

    QComboBox* rateCombo() const { return rateCombo_; }
    QLineEdit* pointsEdit() const { return pointsEdit_; }
    CUpDownButtons* pointsSpin() const { return pointsSpin_; }
    QPushButton* runButton() const { return runButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

private:
    void BuildControls();
    void OnPointsEdited();
    void OnRun();

    IPrompts& prompts_;
    QTimer linkTimer_;
    bool linkWindowExists_ = false;
    StartReading startReading_;
    Probe probe_;

    int* rememberedIndex_ = nullptr;
    std::string* rememberedPoints_ = nullptr;
    int requestedPoints_ = 0;
    bool readingStarted_ = false;

    QComboBox* rateCombo_ = nullptr;
    QLineEdit* pointsEdit_ = nullptr;
    CUpDownButtons* pointsSpin_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace quiver
