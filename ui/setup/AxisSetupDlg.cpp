#include "ui/setup/AxisSetupDlg.h"

#include "base/NumberFormat.h"
#include "base/Prompts.h"
#include "ui/common/DialogUnits.h"
#include "ui/common/NumericEdit.h"
#include "ui/setup/SetupDialogLook.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quiver {

namespace axis_setup {

namespace {

// Skips leading blanks and a '+' (C's conversions accept both; from_chars
// takes neither).
const char* SkipLead(const char* p, const char* end) {
    while (p != end &&
           (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) {
        ++p;
    }
    if (p != end && *p == '+' && p + 1 != end && *(p + 1) != '-') {
        ++p;
    }
    return p;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

double LeadingNumber(const std::string& text) {
    const char* end = text.data() + text.size();
    const char* p = SkipLead(text.data(), end);
    // Only a number counts, not "inf" or "nan".
    const char* q = (p != end && *p == '-') ? p + 1 : p;
    if (q == end || !(IsDigit(*q) || (*q == '.' && q + 1 != end && IsDigit(*(q + 1))))) {
        return 0.0;
    }
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        return (*p == '-') ? -std::numeric_limits<double>::max()
                           : std::numeric_limits<double>::max();
    }
    return result.ec == std::errc() ? value : 0.0;
}

std::int64_t LeadingInteger(const std::string& text) {
    const char* end = text.data() + text.size();
    const char* p = SkipLead(text.data(), end);
    std::int64_t value = 0;
    const auto result = std::from_chars(p, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        return (p != end && *p == '-') ? std::numeric_limits<std::int64_t>::min()
                                       : std::numeric_limits<std::int64_t>::max();
    }
    return result.ec == std::errc() ? value : 0;
}

std::optional<std::string> VerticalText(const std::string& text) {
    if (text.empty() || text == "-") {
        return std::nullopt;
    }
    const double value = std::clamp(LeadingNumber(text), -static_cast<double>(kVerticalLimit),
                                    static_cast<double>(kVerticalLimit));
    const float held = static_cast<float>(value);
    return FormatFixed2(static_cast<double>(held));
}

std::optional<std::string> HorizontalEndText(const std::string& text, std::int32_t shownCount) {
    if (text.empty() || text == "-") {
        return std::nullopt;
    }
    return FormatInt(std::min<std::int64_t>(LeadingInteger(text), shownCount));
}

std::optional<std::string> HorizontalStartText(const std::string& text) {
    if (text.empty() || text == "-") {
        return std::nullopt;
    }
    return FormatInt(std::max<std::int64_t>(LeadingInteger(text), 1));
}

Ranges ReadRanges(const std::string& minimum, const std::string& maximum,
                  const std::string& firstText, const std::string& lastText, bool readingActive,
                  std::int32_t shownCount) {
    const auto toIndex = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    };
    Ranges ranges;
    ranges.low = LeadingNumber(minimum);
    ranges.high = LeadingNumber(maximum);
    ranges.first = toIndex(LeadingInteger(firstText));
    ranges.last = readingActive ? shownCount : toIndex(LeadingInteger(lastText));
    return ranges;
}

std::vector<std::string> CheckRanges(const Ranges& ranges, std::int32_t shownCount) {
    std::vector<std::string> messages;
    if (!(ranges.low < ranges.high)) {
        messages.emplace_back(kYMessage);
    }
    if (shownCount >= 2 && !(ranges.first < ranges.last)) {
        messages.emplace_back(kXMessage);
    }
    return messages;
}

int LiveWindowIndexFor(const std::vector<int>& sizes, int current, std::int32_t shownCount,
                       std::int32_t first) {
    const std::int64_t needed = static_cast<std::int64_t>(shownCount) - first + 1;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] >= needed) {
            return static_cast<int>(i);
        }
    }
    return current;
}

} // namespace axis_setup

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

QSpinBox* HiddenSpin(QWidget* parent, int low, int high) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setVisible(false);
    spin->setEnabled(false);
    return spin;
}

} // namespace

CAxisSetupDlg::CAxisSetupDlg(const DisplayState& state, Settings& settings, bool readingActive,
                             IPrompts& prompts, QWidget* parent)
    : QDialog(parent), state_(state), settings_(settings), readingActive_(readingActive),
      prompts_(prompts) {
    setWindowTitle(QStringLiteral("Axis Setup"));
    setFont(DialogUnits::DialogFont(QStringLiteral("Arial"), 11));
    const DialogUnits du(font());
    setFixedSize(du.X(124), du.Y(85));
    ApplySetupDialogLook(*this);

    auto* vertical = new QGroupBox(QStringLiteral("Vertical Axis Setup"), this);
    vertical->setFont(SetupGroupFont());
    vertical->setGeometry(du.Rect(7, 3, 109, 53));

    auto* minLabel = new QLabel(QStringLiteral("Minimum"), this);
    minLabel->setGeometry(du.Rect(17, 17, 34, 8));
    verticalMin_ = new CNumericEdit(this);
    verticalMin_->setGeometry(du.Rect(54, 16, 50, 12));
    auto* maxLabel = new QLabel(QStringLiteral("Maximum"), this);
    maxLabel->setGeometry(du.Rect(18, 36, 34, 8));
    verticalMax_ = new CNumericEdit(this);
    verticalMax_->setGeometry(du.Rect(54, 35, 50, 12));

    // The horizontal range is carried but not offered: its group, edits and
    // labels stay hidden and disabled, and so do the four spins.
    auto* horizontal = new QGroupBox(QStringLiteral("Horizontal Axis Setup"), this);
    horizontal->setFont(SetupGroupFont());
    horizontalMin_ = new CNumericEdit(this);
    horizontalMax_ = new CNumericEdit(this);
    auto* firstLabel = new QLabel(QStringLiteral("Minimum"), this);
    auto* lastLabel = new QLabel(QStringLiteral("Maximum"), this);
    for (QWidget* hidden : std::initializer_list<QWidget*>{horizontal, horizontalMin_,
                                                           horizontalMax_, firstLabel, lastLabel}) {
        hidden->setVisible(false);
        hidden->setEnabled(false);
    }
    const auto limit = static_cast<int>(axis_setup::kVerticalLimit);
    HiddenSpin(this, -limit, limit);
    HiddenSpin(this, -limit, limit);
    HiddenSpin(this, 0, state_.shownCount);
    HiddenSpin(this, 0, state_.shownCount);

    verticalMax_->setText(Text(FormatFixed2(settings_.axisHigh)));
    verticalMin_->setText(Text(FormatFixed2(settings_.axisLow)));
    horizontalMax_->setText(Text(FormatInt(state_.lastIndex)));
    horizontalMin_->setText(Text(FormatInt(state_.firstIndex)));

    // Only the user's own edits are reformatted (textEdited), never the texts
    // the dialog sets itself.
    connect(verticalMin_, &QLineEdit::textEdited, this, [this] { OnVerticalEdited(verticalMin_); });
    connect(verticalMax_, &QLineEdit::textEdited, this, [this] { OnVerticalEdited(verticalMax_); });
    connect(horizontalMin_, &QLineEdit::textEdited, this,
            [this] { OnHorizontalEdited(horizontalMin_, false); });
    connect(horizontalMax_, &QLineEdit::textEdited, this,
            [this] { OnHorizontalEdited(horizontalMax_, true); });

    ok_ = MakeImageButton(*this, SetupButton::Ok, du.Rect(17, 60, 35, 14));
    cancel_ = MakeImageButton(*this, SetupButton::Cancel, du.Rect(70, 60, 35, 14));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {

// Replaces the text of `edit` and puts the caret back after the character the
// user just typed, so that the next key continues the number instead of
// landing after the decimals.
void Reformat(QLineEdit* edit, const std::optional<std::string>& text) {
    if (!text) {
        return;
    }
    const QString replacement = QString::fromStdString(*text);
    if (replacement == edit->text()) {
        return;
    }
    const int caret = edit->cursorPosition();
    edit->setText(replacement);
    edit->setCursorPosition(std::min(caret, static_cast<int>(replacement.size())));
}

} // namespace

void CAxisSetupDlg::OnVerticalEdited(QLineEdit* edit) {
    Reformat(edit, axis_setup::VerticalText(edit->text().toStdString()));
}

void CAxisSetupDlg::OnHorizontalEdited(QLineEdit* edit, bool end) {
    const std::string text = edit->text().toStdString();
    Reformat(edit, end ? axis_setup::HorizontalEndText(text, state_.shownCount)
                       : axis_setup::HorizontalStartText(text));
}

void CAxisSetupDlg::accept() {
    const axis_setup::Ranges ranges = axis_setup::ReadRanges(
        verticalMin_->text().toStdString(), verticalMax_->text().toStdString(),
        horizontalMin_->text().toStdString(), horizontalMax_->text().toStdString(), readingActive_,
        state_.shownCount);
    const std::vector<std::string> messages = axis_setup::CheckRanges(ranges, state_.shownCount);
    if (!messages.empty()) {
        for (const std::string& message : messages) {
            prompts_.ShowMessage(Text(message));
        }
        return;
    }
    settings_.axisLow = ranges.low;
    settings_.axisHigh = ranges.high;
    ranges_ = ranges;
    QDialog::accept();
}

} // namespace quiver
