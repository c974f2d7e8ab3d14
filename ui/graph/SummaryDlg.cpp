#include "ui/graph/SummaryDlg.h"

#include "ui/common/DialogLook.h"
#include "ui/common/DialogUnits.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <string>

namespace quiver {

namespace {

struct FieldSpec {
    int id;
    const char* label;
    int x, y, width, height;
    bool border;
};

// Control ids, labels and rectangles (dialog units) of the bar's template, in
// the order of the fields: top row, then X, Y, Z and vector-sum rows.
constexpr std::array<FieldSpec, 20> kFields{{
    {1014, "Start Time", 41, 3, 71, 12, false},   {1080, "Sampling rate", 168, 3, 33, 12, false},
    {1015, "Samples", 269, 3, 59, 12, false},     {1081, "Unit", 368, 3, 34, 12, false},
    {1086, "Mode", 432, 3, 65, 12, false},        {1076, "X  Max", 74, 18, 127, 12, true},
    {1083, "Min", 220, 18, 127, 12, true},        {1087, "Avg", 368, 18, 34, 12, true},
    {1090, "X Threshold", 451, 18, 46, 12, true}, {1077, "Y Max", 74, 32, 127, 12, true},
    {1084, "Min", 220, 32, 127, 12, true},        {1088, "Avg", 368, 32, 34, 12, true},
    {1091, "Y Threshold", 451, 32, 46, 12, true}, {1079, "Z  Max", 74, 46, 127, 12, true},
    {1085, "Min", 220, 46, 127, 12, true},        {1089, "Avg", 368, 46, 34, 12, true},
    {1092, "Z Threshold", 451, 46, 46, 12, true}, {1096, "Vector Sum Max", 74, 60, 127, 12, true},
    {1097, "Min", 220, 60, 127, 12, true},        {1098, "Avg", 368, 60, 34, 12, true},
}};

// Right edge (dialog units) of whatever stands left of the field on its row.
int LeftNeighbourEnd(std::size_t index) {
    const FieldSpec& f = kFields[index];
    int end = 0;
    for (const FieldSpec& other : kFields) {
        const int right = other.x + other.width;
        if (other.y == f.y && right <= f.x && right > end) {
            end = right;
        }
    }
    // The unit label "Sec" stands right of the sampling-rate field.
    if (f.y == 3 && f.x > 203 && end < 203 + 14) {
        end = 203 + 14;
    }
    return end;
}

QString TextOf(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

} // namespace

CSummaryDlg::CSummaryDlg(QWidget* parent) : QWidget(parent) {
    setFont(DialogUnits::DialogFont(QStringLiteral("Arial"), 10));
    ApplyDialogLook(*this, kSummaryBarColor);
    const DialogUnits du(font());
    resize(du.X(kWidthDu), du.Y(kHeightDu));

    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const FieldSpec& f = kFields[i];
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        edit->setFrame(f.border);
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setGeometry(du.Rect(f.x, f.y, f.width, f.height));
        edit->installEventFilter(this);

        // The label sits right-aligned just left of its field, in the room
        // between the field and its left neighbour.
        auto* label = new QLabel(QString::fromLatin1(f.label), this);
        const int labelLeft = LeftNeighbourEnd(i) + 2;
        const int labelRight = f.x - 2;
        const QRect labelRect = du.Rect(labelLeft, f.y + 1, labelRight - labelLeft, 10);
        label->setGeometry(labelRect);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        controls_[i] = {f.id, edit, label};
    }
    auto* sec = new QLabel(QStringLiteral("Sec"), this);
    sec->setGeometry(du.Rect(203, 4, 14, 10));
}

void CSummaryDlg::SetFields(const SummaryFields& fields) {
    const std::array<const std::string*, 20> texts{
        &fields.startTime,    &fields.samplingRate, &fields.samples, &fields.unit,
        &fields.mode,         &fields.max[0],       &fields.min[0],  &fields.avg[0],
        &fields.threshold[0], &fields.max[1],       &fields.min[1],  &fields.avg[1],
        &fields.threshold[1], &fields.max[2],       &fields.min[2],  &fields.avg[2],
        &fields.threshold[2], &fields.max[3],       &fields.min[3],  &fields.avg[3],
    };
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        controls_[i].edit->setText(TextOf(*texts[i]));
        controls_[i].edit->setCursorPosition(0);
    }
}

QLineEdit* CSummaryDlg::Field(int controlId) const {
    for (const Control& c : controls_) {
        if (c.id == controlId) {
            return c.edit;
        }
    }
    return nullptr;
}

QLabel* CSummaryDlg::LabelOf(int controlId) const {
    for (const Control& c : controls_) {
        if (c.id == controlId) {
            return c.label;
        }
    }
    return nullptr;
}

namespace {
bool IsSwallowedKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

void CSummaryDlg::keyPressEvent(QKeyEvent* event) {
    // The bar is a child of the graph view: Escape and Enter must not reach a
    // window that would close or press a default button.
    if (IsSwallowedKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CSummaryDlg::eventFilter(QObject* watched, QEvent* event) {
    if (IsSwallowedKey(event) && event->type() == QEvent::KeyPress) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quiver
