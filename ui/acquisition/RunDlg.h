#pragma once
// The run dialog: chooses the live sampling interval and the number of points
// while polling once a second for the logger, then asks for the live reading
// (the acquisition session runs it, its timer pacing one sample per interval).
#include "ui/acquisition/PollingDialog.h"

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quiver {

class CUpDownButtons;
class IPrompts;

class CRunDlg : public CPollingDialog {
    Q_OBJECT
public:
    CRunDlg(CAcquisitionSession& session, IPrompts& prompts, QWidget* parent = nullptr);
    ~CRunDlg() override;

    // What RUN does once the dialog has closed: start the live reading of
    // `points` requested points at `intervalMs`; true when its start is on its
    // way (the owner then ends a start that fails). Set by the owner.
    using StartReading = std::function<bool(int points, std::uint16_t intervalMs)>;
    void SetStartReading(StartReading start) { startReading_ = std::move(start); }

    // The opening steps; the owner then runs the dialog modally (tests show it
    // and drive it with events instead).
    void Prepare(int& rateIndex, std::string& pointsText);
    bool readingStarted() const { return readingStarted_; }

    void OnSpinStep(int delta);

    int requestedPoints() const { return requestedPoints_; }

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
    StartReading startReading_;
    // The interval of the last RUN, kept when a later choice has none.
    std::uint16_t intervalMs_ = 0;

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
