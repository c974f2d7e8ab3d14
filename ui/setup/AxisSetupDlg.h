#pragma once
// "Axis Setup": the graph's configured vertical range (minimum and maximum in g)
// and the hidden first and last point of the horizontal range. The vertical
// edits keep their text in range while the user types; OK checks both ranges,
// tells the user what is wrong and stays open, or writes them: the vertical
// range into the settings and, as the range in use, into the display state;
// the horizontal one into the display state. The caller resets the zoom after OK.
#include "base/Settings.h"
#include "document/DisplayState.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quiver {

class IPrompts;

// The text rules of the four edits, apart from the widgets.
namespace axis_setup {

constexpr float kVerticalLimit = 20000.0f;

// The number at the start of `text` (as C's atof reads it: leading blanks, a
// sign, digits, a point, an exponent); 0 when it does not start with one.
double LeadingNumber(const std::string& text);
// The integer at the start of `text` (as atoi reads it); 0 when there is none.
std::int64_t LeadingInteger(const std::string& text);

// What a vertical edit reads after the user changed it to `text`: "%.2f" of the
// number held as a float and clamped to -20000 .. 20000; nothing (the text
// stays) when the text is empty or a lone "-".
std::optional<std::string> VerticalText(const std::string& text);
// The same for the horizontal end (lowered to `shownCount`) and start (raised
// to 1), as "%d".
std::optional<std::string> HorizontalEndText(const std::string& text, std::int32_t shownCount);
std::optional<std::string> HorizontalStartText(const std::string& text);

inline constexpr const char* kYMessage = "The started Y Axis must be lower than the ended Y Axis";
inline constexpr const char* kXMessage = "The started X Axis must be lower than the ended X Axis";

struct Ranges {
    double low = 0.0;
    double high = 0.0;
    std::int32_t first = 1;
    std::int32_t last = 1;
};

// The ranges OK reads from the four texts (during a live reading the end is
// always the current point count).
Ranges ReadRanges(const std::string& minimum, const std::string& maximum,
                  const std::string& firstText, const std::string& lastText, bool readingActive,
                  std::int32_t shownCount);

// The messages OK shows for `ranges`, in order; none when they are valid. The
// horizontal check needs two points: with fewer there is no range to order.
std::vector<std::string> CheckRanges(const Ranges& ranges, std::int32_t shownCount);

// The live window to show after OK: the first of `sizes` that holds the
// points from `first` to `shownCount`; `current` when none is that large.
int LiveWindowIndexFor(const std::vector<int>& sizes, int current, std::int32_t shownCount,
                       std::int32_t first);

} // namespace axis_setup

class CAxisSetupDlg : public QDialog {
    Q_OBJECT
public:
    // Reads `state` and the configured range of `settings` now; a valid OK
    // writes the configured range and keeps the ranges read (ranges()), which
    // the caller hands to the document. `prompts` shows the messages. All must
    // outlive the dialog.
    CAxisSetupDlg(const DisplayState& state, Settings& settings, bool readingActive,
                  IPrompts& prompts, QWidget* parent = nullptr);

    QLineEdit* minimumEdit() const { return verticalMin_; }
    QLineEdit* maximumEdit() const { return verticalMax_; }
    QLineEdit* firstEdit() const { return horizontalMin_; }
    QLineEdit* lastEdit() const { return horizontalMax_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;
    // What the last valid OK read.
    const axis_setup::Ranges& ranges() const { return ranges_; }

private:
    void OnVerticalEdited(QLineEdit* edit);
    void OnHorizontalEdited(QLineEdit* edit, bool end);

    const DisplayState& state_;
    axis_setup::Ranges ranges_;
    Settings& settings_;
    bool readingActive_;
    IPrompts& prompts_;
    QLineEdit* verticalMax_ = nullptr;
    QLineEdit* verticalMin_ = nullptr;
    QLineEdit* horizontalMax_ = nullptr;
    QLineEdit* horizontalMin_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace quiver
