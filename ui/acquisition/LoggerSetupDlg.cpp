#include "ui/acquisition/LoggerSetupDlg.h"

#include "base/Clock.h"
#include "base/NumberFormat.h"
#include "base/Prompts.h"
#include "logger/AcquisitionSession.h"
#include "logger/DialogRules.h"
#include "logger/SetupRecord.h"
#include "ui/acquisition/AcquisitionDialogLook.h"
#include "ui/acquisition/UpDownButtons.h"
#include "ui/common/DialogLook.h"
#include "ui/common/DialogUnits.h"
#include "ui/common/NumericEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace quiver {

namespace {

constexpr int kLedSeconds[4] = {10, 20, 30, 0};
const char* const kLedTexts[4] = {"10s", "20s", "30s", "No Light"};
const char* const kUnitTexts[4] = {"ms", "Second", "Minute", "Hour"};
const char* const kAxisTexts[3] = {"X Threshold", "Y Threshold", "Z Threshold"};
constexpr int kThresholdCount = 18;

// Dialog size and control rectangles in dialog units.
constexpr int kWidthDu = 250;
constexpr int kButtonTopDu = 184;

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

int ValidComboIndex(int index, int count) {
    return index >= 0 && index < count ? index : -1;
}

} // namespace

CLoggerSetupDlg::CLoggerSetupDlg(CAcquisitionSession& session, IPrompts& prompts, IClock& clock,
                                 QWidget* parent)
    : CPollingDialog(session, parent), prompts_(prompts), clock_(clock) {
    BuildControls();
}

CLoggerSetupDlg::~CLoggerSetupDlg() = default;

void CLoggerSetupDlg::BuildControls() {
    setFont(AcquisitionDialogFont());
    const DialogUnits du(font());
    setFixedSize(du.X(kWidthDu), du.Y(kButtonTopDu) + kButtonImageHeight + du.Y(7));
    ApplyAcquisitionDialogLook(*this);

    auto group = [&](const char* title, int x, int y, int w, int h) {
        auto* box = new QGroupBox(Latin(title), this);
        box->setGeometry(du.Rect(x, y, w, h));
        return box;
    };
    auto place = [&](QWidget* widget, int x, int y, int w, int h) {
        widget->setGeometry(du.Rect(x, y, w, h));
        return widget;
    };

    // Sampling rate: the edit with its up-down and the unit list.
    rateGroup_ = group("Sampling Rate", 7, 4, 236, 31);
    rateEdit_ = new CNumericEdit(this);
    place(rateEdit_, 17, 16, 44, 13);
    rateSpin_ = new CUpDownButtons(this);
    place(rateSpin_, 61, 16, 10, 13);
    unitCombo_ = new QComboBox(this);
    for (const char* text : kUnitTexts) {
        unitCombo_->addItem(Latin(text));
    }
    place(unitCombo_, 79, 16, 56, 13);
    // Present in the layout but never used.
    samplingTimeLabel_ = new QLabel(QStringLiteral("Sampling Time"), this);
    place(samplingTimeLabel_, 143, 18, 46, 9);
    samplingTimeEdit_ = new QLineEdit(this);
    place(samplingTimeEdit_, 191, 16, 44, 13);
    samplingTimeLabel_->hide();
    samplingTimeEdit_->hide();

    // LED flash cycle.
    group("LED Flash Cycle Setup", 7, 38, 236, 27);
    auto* ledGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(Latin(kLedTexts[i]), this);
        place(radio, 17 + 56 * i, 50, 52, 10);
        ledGroup->addButton(radio);
        ledRadios_[static_cast<std::size_t>(i)] = radio;
        const int seconds = kLedSeconds[i];
        connect(radio, &QRadioButton::clicked, this, [this, seconds] { OnLed(seconds); });
    }

    // Record mode, with the free-fall check box kept hidden and disabled.
    group("Record Mode Setup", 7, 68, 236, 27);
    auto* modeGroup = new QButtonGroup(this);
    normalRadio_ = new QRadioButton(QStringLiteral("Normal"), this);
    place(normalRadio_, 17, 80, 60, 10);
    motionRadio_ = new QRadioButton(QStringLiteral("Motion Detection"), this);
    place(motionRadio_, 90, 80, 80, 10);
    modeGroup->addButton(normalRadio_);
    modeGroup->addButton(motionRadio_);
    connect(normalRadio_, &QRadioButton::clicked, this, &CLoggerSetupDlg::OnNormal);
    connect(motionRadio_, &QRadioButton::clicked, this, &CLoggerSetupDlg::OnMotionDetection);
    freeFallCheck_ = new QCheckBox(QStringLiteral("Free-fall Detection"), this);
    place(freeFallCheck_, 170, 80, 70, 10);
    freeFallCheck_->setEnabled(false);
    freeFallCheck_->hide();

    // Motion detection thresholds, one column per axis.
    group("Motion Detection Threshold Setup", 7, 98, 236, 40);
    for (int axis = 0; axis < 3; ++axis) {
        auto* label = new QLabel(Latin(kAxisTexts[axis]), this);
        place(label, 17 + 76 * axis, 110, 68, 9);
        auto* combo = new QComboBox(this);
        for (int g = 1; g <= kThresholdCount; ++g) {
            // The last entry carries a trailing blank, as the logger's tool always showed it.
            QString text = QString::fromStdString(FormatInt(g)) + QStringLiteral("g");
            if (g == kThresholdCount) {
                text += QLatin1Char(' ');
            }
            combo->addItem(text);
        }
        place(combo, 17 + 76 * axis, 121, 60, 13);
        thresholdCombos_[static_cast<std::size_t>(axis)] = combo;
    }

    // Start mode.
    group("Start Mode", 7, 141, 236, 27);
    auto* startGroup = new QButtonGroup(this);
    manualRadio_ = new QRadioButton(QStringLiteral("Manual"), this);
    place(manualRadio_, 17, 153, 60, 10);
    automaticRadio_ = new QRadioButton(QStringLiteral("Automatic"), this);
    place(automaticRadio_, 90, 153, 60, 10);
    startGroup->addButton(manualRadio_);
    startGroup->addButton(automaticRadio_);
    connect(manualRadio_, &QRadioButton::clicked, this, [this] { OnStartMode(0); });
    connect(automaticRadio_, &QRadioButton::clicked, this, [this] { OnStartMode(1); });

    statusLabel_ = new QLabel(this);
    place(statusLabel_, 7, 171, 236, 9);

    const int left = du.X(7);
    const int right = du.X(243);
    const int top = du.Y(kButtonTopDu);
    defaultButton_ = MakeAcquisitionButton(*this, AcquisitionButton::SetupDefault,
                                           ButtonRowPosition(left, right, top, 3, 0));
    setupButton_ = MakeAcquisitionButton(*this, AcquisitionButton::SetupOk,
                                         ButtonRowPosition(left, right, top, 3, 1));
    cancelButton_ = MakeAcquisitionButton(*this, AcquisitionButton::SetupCancel,
                                          ButtonRowPosition(left, right, top, 3, 2));
    setupButton_->setDefault(true);
    connect(defaultButton_, &QPushButton::clicked, this, &CLoggerSetupDlg::OnDefault);
    connect(setupButton_, &QPushButton::clicked, this, &CLoggerSetupDlg::OnSetup);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    connect(rateEdit_, &QLineEdit::textChanged, this, &CLoggerSetupDlg::OnRateEdited);
    connect(unitCombo_, &QComboBox::activated, this, &CLoggerSetupDlg::OnUnitChanged);
    connect(rateSpin_, &CUpDownButtons::stepRequested, this, &CLoggerSetupDlg::OnSpinStep);
}

void CLoggerSetupDlg::Prepare(StoredSetup& stored) {
    stored_ = &stored;
    setupWritten_ = false;

    // Bytes 0 to 5 and 21 stay 0; 6 to 20 come from the stored record.
    record_ = SetupFromStored(stored);
    const SetupChoices choices = ChoicesOfSetup(record_);
    rateText_ = QString::fromStdString(FormatInt(choices.rateValue));
    unitIndex_ = choices.unit;

    const std::uint8_t led = record_.ledCycle;
    const int ledIndex = led == 0 ? 3 : led == 20 ? 1 : led == 30 ? 2 : 0;
    ledRadios_[static_cast<std::size_t>(ledIndex)]->setChecked(true);

    thresholdIndex_ = choices.thresholdIndex;
    (choices.motionDetection ? motionRadio_ : normalRadio_)->setChecked(true);
    SetThresholdsEnabled(choices.motionDetection);
    freeFall_ = choices.freeFall;
    (record_.startMode == 1 ? automaticRadio_ : manualRadio_)->setChecked(true);

    status_.clear();
    BeginPolling();
    ShowValues();
}

QString CLoggerSetupDlg::statusText() const {
    return statusLabel_->text();
}

void CLoggerSetupDlg::ReadControls() {
    unitIndex_ = unitCombo_->currentIndex();
    rateText_ = rateEdit_->text();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        thresholdIndex_[axis] = thresholdCombos_[axis]->currentIndex();
    }
    freeFall_ = freeFallCheck_->isChecked();
}

void CLoggerSetupDlg::ShowValues() {
    showingValues_ = true;
    unitCombo_->setCurrentIndex(ValidComboIndex(unitIndex_, unitCombo_->count()));
    SetRateText(rateText_);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        QComboBox* combo = thresholdCombos_[axis];
        combo->setCurrentIndex(ValidComboIndex(thresholdIndex_[axis], combo->count()));
    }
    freeFallCheck_->setChecked(freeFall_);
    statusLabel_->setText(status_);
    showingValues_ = false;
}

void CLoggerSetupDlg::SetRateText(const QString& text) {
    // Setting an unchanged text would only move the caret while the user types.
    if (rateEdit_->text() != text) {
        rateEdit_->setText(text);
    } else {
        OnRateEdited();
    }
}

void CLoggerSetupDlg::SetThresholdsEnabled(bool enabled) {
    for (QComboBox* combo : thresholdCombos_) {
        combo->setEnabled(enabled);
    }
}

void CLoggerSetupDlg::Polled(bool found) {
    ReadControls();
    status_ = found ? QString()
                    : QStringLiteral("Connecting failed. Ensure logger inserted and try again.");
    ShowValues();
}

void CLoggerSetupDlg::OnRateEdited() {
    const int unit = unitCombo_->currentIndex();
    const int value = ClampRateValue(unit, LeadingInt(rateEdit_->text().toStdString()));
    const QString text = QString::fromStdString(FormatInt(value));
    record_.rateCode = SetupRateCode(unit, value);
    if (rateEdit_->text() != text) {
        rateEdit_->setText(text);
    }
}

void CLoggerSetupDlg::OnUnitChanged() {
    const int unit = unitCombo_->currentIndex();
    const int value = LeadingInt(rateEdit_->text().toStdString());
    const int adjusted = RateValueAfterUnitChange(unit, value);
    if (adjusted != value) {
        rateEdit_->setText(QString::fromStdString(FormatInt(adjusted)));
    }
    record_.rateCode = SetupRateCode(unit, LeadingInt(rateEdit_->text().toStdString()));
}

void CLoggerSetupDlg::OnSpinStep(int delta) {
    int value = LeadingInt(rateEdit_->text().toStdString());
    if (unitCombo_->currentIndex() == kUnitMs && value <= kMinRateMs) {
        rateEdit_->setText(QString::fromStdString(FormatInt(kMinRateMs)));
        if (delta < 0) {
            return;
        }
        value = kMinRateMs;
    }
    const int stepped = SteppedValue(value, delta, kRateSpinLow, kRateSpinHigh);
    rateEdit_->setText(QString::fromStdString(FormatInt(stepped)));
}

void CLoggerSetupDlg::OnNormal() {
    record_.recordFlags &= static_cast<std::uint8_t>(~0x01);
    thresholdIndex_ = {-1, -1, -1};
    for (QComboBox* combo : thresholdCombos_) {
        combo->setCurrentIndex(-1);
    }
    SetThresholdsEnabled(false);
}

void CLoggerSetupDlg::OnMotionDetection() {
    record_.recordFlags |= 0x01;
    thresholdIndex_ = {record_.thresholdX - 1, record_.thresholdY - 1, record_.thresholdZ - 1};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        QComboBox* combo = thresholdCombos_[axis];
        combo->setCurrentIndex(ValidComboIndex(thresholdIndex_[axis], combo->count()));
    }
    SetThresholdsEnabled(true);
}

void CLoggerSetupDlg::OnLed(int seconds) {
    record_.ledCycle = static_cast<std::uint8_t>(seconds);
}

void CLoggerSetupDlg::OnStartMode(int mode) {
    record_.startMode = static_cast<std::uint8_t>(mode);
}

void CLoggerSetupDlg::OnDefault() {
    record_.recordFlags &= static_cast<std::uint8_t>(~0x03);
    normalRadio_->setChecked(true);
    freeFall_ = false;
    freeFallCheck_->setChecked(false);
    record_.startMode = 0;
    manualRadio_->setChecked(true);
    record_.ledCycle = 10;
    ledRadios_[0]->setChecked(true);
    unitIndex_ = kUnitMs;
    unitCombo_->setCurrentIndex(kUnitMs);
    rateText_ = QStringLiteral("50");
    rateEdit_->setText(rateText_);
    record_.rateCode = SetupRateCode(kUnitMs, kMinRateMs);
    thresholdIndex_ = {-1, -1, -1};
    for (QComboBox* combo : thresholdCombos_) {
        combo->setCurrentIndex(-1);
    }
    SetThresholdsEnabled(false);
}

void CLoggerSetupDlg::OnSetup() {
    if (!connected()) {
        return;
    }
    ReadControls();
    SetupChoices choices;
    choices.unit = unitIndex_;
    choices.rateValue = LeadingInt(rateText_.toStdString());
    // The LED cycle and start mode are the checked radios, which is what the
    // record holds unless it came with a value no radio stands for.
    for (std::size_t i = 0; i < ledRadios_.size(); ++i) {
        if (ledRadios_[i]->isChecked()) {
            choices.ledCycle = static_cast<std::uint8_t>(kLedSeconds[i]);
        }
    }
    choices.motionDetection = record_.IsMotionDetection();
    choices.thresholdIndex = thresholdIndex_;
    choices.freeFall = freeFall_;
    choices.startMode = automaticRadio_->isChecked() ? 1 : 0;
    const std::optional<MeasurementHeader> built = BuildSetupRecord(record_, choices, clock_.Now());
    if (!built) {
        prompts_.ShowMessage(QString::fromLatin1(kRateTooLowText));
        return;
    }
    record_ = *built;

    // The stored record follows the dialog whether or not the write succeeds.
    if (stored_ != nullptr) {
        *stored_ = StoredBytesOf(record_);
    }
    // The write is short: the session runs it after any poll still on its way
    // and waits for it (its failure is the session's report).
    accept();
    if (session().WriteSetup(record_)) {
        prompts_.ShowMessage(QString::fromLatin1(SetupDoneText(record_)), PromptIcon::Information);
        setupWritten_ = true;
    }
}

} // namespace quiver
