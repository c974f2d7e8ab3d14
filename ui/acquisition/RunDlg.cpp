#include "ui/acquisition/RunDlg.h"

#include "base/NumberFormat.h"
#include "base/Prompts.h"
#include "logger/DialogRules.h"
#include "ui/acquisition/AcquisitionDialogLook.h"
#include "ui/acquisition/UpDownButtons.h"
#include "ui/common/DialogLook.h"
#include "ui/common/DialogUnits.h"
#include "ui/common/NumericEdit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quiver {

namespace {
const char* const kRateTexts[kRunRateCount] = {"500ms", "1s", "2s", "5s", "10s", "60s"};
constexpr int kWidthDu = 180;
constexpr int kButtonTopDu = 86;
} // namespace

CRunDlg::CRunDlg(CAcquisitionSession& session, IPrompts& prompts, QWidget* parent)
    : CPollingDialog(session, parent), prompts_(prompts) {
    BuildControls();
}

CRunDlg::~CRunDlg() = default;

void CRunDlg::BuildControls() {
    setFont(AcquisitionDialogFont());
    const DialogUnits du(font());
    setFixedSize(du.X(kWidthDu), du.Y(kButtonTopDu) + kButtonImageHeight + du.Y(7));
    ApplyAcquisitionDialogLook(*this);

    auto* rateGroup = new QGroupBox(QStringLiteral("SAMPLING RATE"), this);
    rateGroup->setGeometry(du.Rect(7, 4, 166, 31));
    rateCombo_ = new QComboBox(this);
    for (const char* text : kRateTexts) {
        rateCombo_->addItem(QString::fromLatin1(text));
    }
    rateCombo_->setGeometry(du.Rect(17, 16, 70, 13));

    auto* pointsGroup = new QGroupBox(QStringLiteral("SAMPLE DATA POINTS"), this);
    pointsGroup->setGeometry(du.Rect(7, 39, 166, 31));
    pointsEdit_ = new CNumericEdit(this);
    pointsEdit_->setGeometry(du.Rect(17, 51, 60, 13));
    pointsSpin_ = new CUpDownButtons(this);
    pointsSpin_->setGeometry(du.Rect(77, 51, 10, 13));
    auto* note = new QLabel(QStringLiteral("(1-100000)"), this);
    note->setGeometry(du.Rect(95, 53, 60, 9));

    statusLabel_ = new QLabel(this);
    statusLabel_->setGeometry(du.Rect(7, 73, 166, 9));
    statusLabel_->hide();

    const int left = du.X(7);
    const int right = du.X(173);
    const int top = du.Y(kButtonTopDu);
    runButton_ = MakeAcquisitionButton(*this, AcquisitionButton::RunOk,
                                       ButtonRowPosition(left, right, top, 2, 0));
    cancelButton_ = MakeAcquisitionButton(*this, AcquisitionButton::RunCancel,
                                          ButtonRowPosition(left, right, top, 2, 1));
    runButton_->setDefault(true);
    connect(runButton_, &QPushButton::clicked, this, &CRunDlg::OnRun);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(pointsEdit_, &QLineEdit::textChanged, this, &CRunDlg::OnPointsEdited);
    connect(pointsSpin_, &CUpDownButtons::stepRequested, this, &CRunDlg::OnSpinStep);
}

void CRunDlg::Prepare(int& rateIndex, std::string& pointsText) {
    rememberedIndex_ = &rateIndex;
    rememberedPoints_ = &pointsText;
    readingStarted_ = false;
    rateCombo_->setCurrentIndex(ValidRunRateIndex(rateIndex));
    pointsEdit_->setText(QString::fromStdString(pointsText));
    BeginPolling();
}

void CRunDlg::OnPointsEdited() {
    const QString text =
        QString::fromStdString(NormalizePointsText(pointsEdit_->text().toStdString()));
    if (pointsEdit_->text() != text) {
        pointsEdit_->setText(text);
    }
}

void CRunDlg::OnSpinStep(int delta) {
    const int value = LeadingInt(pointsEdit_->text().toStdString());
    const int stepped = SteppedValue(value, delta, kMinPoints, kMaxPoints);
    pointsEdit_->setText(QString::fromStdString(FormatInt(stepped)));
}

void CRunDlg::OnRun() {
    if (!connected()) {
        return;
    }
    const int index = rateCombo_->currentIndex();
    const std::string points = pointsEdit_->text().toStdString();
    const int requested = LeadingInt(points);
    // An empty points text would start a reading with room for no sample.
    if (requested < kMinPoints) {
        prompts_.ShowMessage(QStringLiteral("Enter the number of sample points (1-100000)."));
        pointsEdit_->setFocus();
        return;
    }
    if (const std::uint16_t interval = LiveIntervalMs(index); interval != 0) {
        intervalMs_ = interval;
    }
    requestedPoints_ = requested;
    if (rememberedIndex_ != nullptr) {
        *rememberedIndex_ = index;
    }
    if (rememberedPoints_ != nullptr) {
        *rememberedPoints_ = points;
    }
    accept();
    readingStarted_ = startReading_ && startReading_(requested, intervalMs_);
}

} // namespace quiver
