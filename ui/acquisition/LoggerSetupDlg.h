#pragma once
// The logger setup dialog: edits a 22-byte setup record (sampling interval and
// unit, LED flash cycle, record mode with per-axis thresholds, start mode) while
// polling once a second for the logger, and writes it with the logger's clock set
// to the PC's local time.
#include "document/MeasurementHeader.h"
#include "ui/acquisition/PollingDialog.h"

#include <array>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quiver {

class CUpDownButtons;
class IClock;
class IPrompts;

class CLoggerSetupDlg : public CPollingDialog {
    Q_OBJECT
public:
    // Bytes 6 to 20 of the stored setup record, as the settings keep them.
    using StoredSetup = std::array<std::uint8_t, 15>;

    CLoggerSetupDlg(CAcquisitionSession& session, IPrompts& prompts, IClock& clock,
                    QWidget* parent = nullptr);
    ~CLoggerSetupDlg() override;

    // The opening steps; the owner then runs the dialog modally (tests show it
    // and drive it with events instead).
    void Prepare(StoredSetup& stored);
    // True once Setup wrote the record to the logger during this opening.
    bool setupWritten() const { return setupWritten_; }

    // The spin's step with its 50 ms floor.
    void OnSpinStep(int delta);

    // The record being edited and the dialog's state, for the owner and tests.
    const MeasurementHeader& record() const { return record_; }
    QString statusText() const;

    QLineEdit* rateEdit() const { return rateEdit_; }
    QComboBox* unitCombo() const { return unitCombo_; }
    CUpDownButtons* rateSpin() const { return rateSpin_; }
    QRadioButton* ledRadio(int i) const { return ledRadios_[static_cast<std::size_t>(i)]; }
    QRadioButton* normalRadio() const { return normalRadio_; }
    QRadioButton* motionRadio() const { return motionRadio_; }
    QComboBox* thresholdCombo(int axis) const {
        return thresholdCombos_[static_cast<std::size_t>(axis)];
    }
    QRadioButton* manualRadio() const { return manualRadio_; }
    QRadioButton* automaticRadio() const { return automaticRadio_; }
    QCheckBox* freeFallCheck() const { return freeFallCheck_; }
    QPushButton* defaultButton() const { return defaultButton_; }
    QPushButton* setupButton() const { return setupButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    void Polled(bool found) override;

private:
    void BuildControls();
    // Control values into the members, and the members into the controls.
    void ReadControls();
    void ShowValues();
    void SetRateText(const QString& text);
    void SetThresholdsEnabled(bool enabled);

    void OnRateEdited();
    void OnUnitChanged();
    void OnNormal();
    void OnMotionDetection();
    void OnLed(int seconds);
    void OnStartMode(int mode);
    void OnDefault();
    void OnSetup();

    IPrompts& prompts_;
    IClock& clock_;

    MeasurementHeader record_;
    StoredSetup* stored_ = nullptr;
    int unitIndex_ = 0;
    QString rateText_;
    std::array<int, 3> thresholdIndex_{-1, -1, -1};
    bool freeFall_ = false;
    QString status_;
    bool setupWritten_ = false;
    bool showingValues_ = false;

    QGroupBox* rateGroup_ = nullptr;
    QLineEdit* rateEdit_ = nullptr;
    CUpDownButtons* rateSpin_ = nullptr;
    QComboBox* unitCombo_ = nullptr;
    QLabel* samplingTimeLabel_ = nullptr;
    QLineEdit* samplingTimeEdit_ = nullptr;
    std::array<QRadioButton*, 4> ledRadios_{};
    QRadioButton* normalRadio_ = nullptr;
    QRadioButton* motionRadio_ = nullptr;
    QCheckBox* freeFallCheck_ = nullptr;
    std::array<QComboBox*, 3> thresholdCombos_{};
    QRadioButton* manualRadio_ = nullptr;
    QRadioButton* automaticRadio_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* setupButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace quiver
