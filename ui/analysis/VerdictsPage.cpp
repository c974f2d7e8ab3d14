#include "ui/analysis/VerdictsPage.h"

#include "analysis/ProfileFile.h"
#include "base/Prompts.h"
#include "base/Settings.h"
#include "document/QMDoc.h"
#include "ui/analysis/FrontAfterPrompts.h"
#include "ui/analysis/SpectrumPlot.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace quiver {

namespace {

constexpr int kRefreshDelayMs = 250;

struct Choice {
    const char* data;
    const char* text;
};
constexpr Choice kStandards[] = {
    {"wbv", "Whole-body vibration (ISO 2631-1)"},
    {"machine", "Machine severity zones (ISO 10816 / 20816)"},
    {"structure", "Structural vibration (DIN 4150-3)"},
    {"profile", "Transport test profile"},
};
constexpr Choice kCategories[] = {
    {"I", "Class I"},         {"II", "Class II"},          {"III", "Class III"},
    {"IV", "Class IV"},       {"1r", "Group 1, rigid"},    {"1f", "Group 1, flexible"},
    {"2r", "Group 2, rigid"}, {"2f", "Group 2, flexible"},
};
constexpr Choice kLines[] = {
    {"1", "Line 1 (commercial, industrial)"},
    {"2", "Line 2 (dwellings)"},
    {"3", "Line 3 (sensitive, listed)"},
};

void Fill(QComboBox& box, const Choice* choices, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        box.addItem(QString::fromLatin1(choices[i].text), QString::fromLatin1(choices[i].data));
    }
}

void Select(QComboBox& box, const std::string& data) {
    const int i = box.findData(QString::fromStdString(data));
    if (i >= 0) {
        box.setCurrentIndex(i);
    }
}

QString Figure(double v) {
    if (!std::isfinite(v)) {
        return QStringLiteral("-");
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 4);
    return QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
}

QString Background(VerdictLevel level) {
    switch (level) {
    case VerdictLevel::Green:
        return QStringLiteral("#4caf50");
    case VerdictLevel::Amber:
        return QStringLiteral("#ffb300");
    case VerdictLevel::Red:
        return QStringLiteral("#e53935");
    case VerdictLevel::None:
        break;
    }
    return QStringLiteral("#bdbdbd");
}

QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : widgets) {
        layout->addWidget(w);
    }
    layout->addStretch(1);
    return row;
}

} // namespace

CVerdictsPage::CVerdictsPage(CQMDoc& doc, Settings& settings, IPrompts& prompts, QWidget* parent)
    : QWidget(parent), doc_(doc), settings_(settings), prompts_(prompts) {
    BuildLayout();
    RestoreChoices();
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &CVerdictsPage::Reassess);
    const auto schedule = [this] {
        if (isVisible() && !refreshTimer_.isActive()) {
            refreshTimer_.start(kRefreshDelayMs);
        }
    };
    connect(&doc_, &CQMDoc::recordReplaced, this, schedule);
    connect(&doc_, &CQMDoc::liveSampleAppended, this, schedule);
    worker_ = std::thread([this] { Work(); });
    Show(QStringLiteral("No measurement to assess."));
}

CVerdictsPage::~CVerdictsPage() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        pending_.reset();
    }
    wake_.notify_one();
    worker_.join();
}

void CVerdictsPage::Work() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
            if (stop_) {
                return;
            }
            request = std::move(*pending_);
            pending_.reset();
        }
        Assessment result = AssessRecord(*request.record, request.interval, request.options);
        request.record.reset();
        // Queued to the page, which joins this thread before it goes.
        QMetaObject::invokeMethod(
            this,
            [this, generation = request.generation, result = std::move(result)]() mutable {
                TakeResult(generation, std::move(result));
            },
            Qt::QueuedConnection);
    }
}

void CVerdictsPage::TakeResult(std::uint64_t generation, Assessment result) {
    if (generation != requestedGeneration_) {
        return; // a newer request overtook it
    }
    shownGeneration_ = generation;
    assessment_ = std::move(result);
    Show(assessment_.usable ? QString() : QString::fromStdString(assessment_.refusal));
}

void CVerdictsPage::BuildLayout() {
    // In a scroll area, so the page asks no more room of the window than the
    // other pages do.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* top = new QVBoxLayout(content);
    auto* form = new QFormLayout;
    standard_ = new QComboBox(this);
    Fill(*standard_, kStandards, std::size(kStandards));
    form->addRow(QStringLiteral("Standard:"), standard_);

    exposure_ = new QLineEdit(this);
    exposure_->setPlaceholderText(QStringLiteral("the measured time"));
    axisK_ = new QLineEdit(QStringLiteral("1.4,1.4,1"), this);
    wbvRow_ = Row(this, {new QLabel(QStringLiteral("Exposure (h):"), this), exposure_,
                         new QLabel(QStringLiteral("Axis factors kx,ky,kz:"), this), axisK_});
    category_ = new QComboBox(this);
    Fill(*category_, kCategories, std::size(kCategories));
    Select(*category_, "II");
    baseline_ = new QLineEdit(this);
    baseline_->setPlaceholderText(QStringLiteral("none"));
    machineRow_ = Row(this, {new QLabel(QStringLiteral("Machine:"), this), category_,
                             new QLabel(QStringLiteral("Baseline (mm/s):"), this), baseline_});
    line_ = new QComboBox(this);
    Fill(*line_, kLines, std::size(kLines));
    Select(*line_, "2");
    structureRow_ = Row(this, {new QLabel(QStringLiteral("Building:"), this), line_});
    profileName_ = new QLabel(QStringLiteral("No profile chosen"), this);
    chooseProfile_ = new QPushButton(QStringLiteral("Choose profile..."), this);
    profileRow_ =
        Row(this, {new QLabel(QStringLiteral("Profile:"), this), profileName_, chooseProfile_});
    form->addRow(wbvRow_);
    form->addRow(machineRow_);
    form->addRow(structureRow_);
    form->addRow(profileRow_);
    top->addLayout(form);

    verdict_ = new QLabel(this);
    verdict_->setWordWrap(true);
    verdict_->setMargin(6);
    coverage_ = new QLabel(this);
    coverage_->setWordWrap(true);
    top->addWidget(verdict_);
    top->addWidget(coverage_);

    auto* split = new QSplitter(Qt::Vertical, this);
    plot_ = new CSpectrumPlot(split);
    plot_->SetLogLevel(true);
    split->addWidget(plot_);
    auto* lower = new QWidget(split);
    auto* lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    figures_ = new QTableWidget(0, 3, lower);
    figures_->setHorizontalHeaderLabels(
        {QStringLiteral("Figure"), QStringLiteral("Value"), QStringLiteral("Unit")});
    figures_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The unit column takes the rest of the width: no empty band beside it.
    figures_->horizontalHeader()->setStretchLastSection(true);
    figures_->verticalHeader()->setVisible(false);
    figures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    notes_ = new QLabel(lower);
    notes_->setWordWrap(true);
    notes_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lowerLayout->addWidget(figures_, 1);
    lowerLayout->addWidget(notes_, 1);
    split->addWidget(lower);
    top->addWidget(split, 1);

    connect(standard_, &QComboBox::currentIndexChanged, this, &CVerdictsPage::OnChanged);
    connect(category_, &QComboBox::currentIndexChanged, this, &CVerdictsPage::OnChanged);
    connect(line_, &QComboBox::currentIndexChanged, this, &CVerdictsPage::OnChanged);
    for (QLineEdit* edit : {exposure_, axisK_, baseline_}) {
        connect(edit, &QLineEdit::editingFinished, this, &CVerdictsPage::OnChanged);
    }
    connect(chooseProfile_, &QPushButton::clicked, this, &CVerdictsPage::ChooseProfile);
}

void CVerdictsPage::RestoreChoices() {
    restoring_ = true;
    const auto& v = settings_.verdicts;
    const auto get = [&](const char* key) -> const std::string* {
        const auto it = v.find(key);
        return it == v.end() ? nullptr : &it->second;
    };
    if (const auto* s = get("Standard")) {
        Select(*standard_, *s);
    }
    if (const auto* s = get("Class")) {
        Select(*category_, *s);
    }
    if (const auto* s = get("Line")) {
        Select(*line_, *s);
    }
    if (const auto* s = get("Exposure")) {
        exposure_->setText(QString::fromStdString(*s));
    }
    if (const auto* s = get("AxisK")) {
        axisK_->setText(QString::fromStdString(*s));
    }
    if (const auto* s = get("Baseline")) {
        baseline_->setText(QString::fromStdString(*s));
    }
    if (const auto* s = get("Profile")) {
        profilePath_ = QString::fromStdString(*s);
        profileName_->setText(QFileInfo(profilePath_).fileName());
    }
    restoring_ = false;
    ShowParameters();
}

void CVerdictsPage::RememberChoices() {
    auto& v = settings_.verdicts;
    v["Standard"] = standard_->currentData().toString().toStdString();
    v["Class"] = category_->currentData().toString().toStdString();
    v["Line"] = line_->currentData().toString().toStdString();
    v["Exposure"] = exposure_->text().trimmed().toStdString();
    v["AxisK"] = axisK_->text().trimmed().toStdString();
    v["Baseline"] = baseline_->text().trimmed().toStdString();
    if (!profilePath_.isEmpty()) {
        v["Profile"] = profilePath_.toStdString();
    }
}

void CVerdictsPage::OnChanged() {
    if (restoring_) {
        return;
    }
    ShowParameters();
    RememberChoices();
    Reassess();
}

void CVerdictsPage::ShowParameters() {
    const QString s = standard_->currentData().toString();
    wbvRow_->setVisible(s == QLatin1String("wbv"));
    machineRow_->setVisible(s == QLatin1String("machine"));
    structureRow_->setVisible(s == QLatin1String("structure"));
    profileRow_->setVisible(s == QLatin1String("profile"));
}

void CVerdictsPage::ChooseProfile() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("Transport profile");
    request.filter = QStringLiteral("Profiles (*.csv);;All files (*)");
    request.directory = profilePath_.isEmpty() ? QString() : QFileInfo(profilePath_).path();
    const FrontAfterPrompts front(*this);
    const auto path = prompts_.AskFileName(request);
    if (!path) {
        return;
    }
    TransportProfile profile;
    QString error;
    if (!LoadProfileFile(*path, profile, error)) {
        prompts_.ShowMessage(error, PromptIcon::Warning);
        return;
    }
    profilePath_ = *path;
    profileName_->setText(QFileInfo(profilePath_).fileName());
    OnChanged();
}

bool CVerdictsPage::Options(AssessOptions& o, QString& error) const {
    o = AssessOptions{};
    const auto standard = StandardFromName(standard_->currentData().toString().toStdString());
    o.standard = standard.value_or(Standard::WholeBody);
    o.withPlot = true;
    o.units = o.standard == Standard::Profile ? AccelerationUnit::G
                                              : AccelerationUnit::MetersPerSecondSquared;
    switch (o.standard) {
    case Standard::WholeBody: {
        if (const QString text = exposure_->text().trimmed(); !text.isEmpty()) {
            bool ok = false;
            const double hours = text.toDouble(&ok);
            if (!ok || !(hours > 0) || hours > 24) {
                error = QStringLiteral("The exposure is the hours of a day, above 0 up to 24.");
                return false;
            }
            o.exposureHours = hours;
        }
        const QStringList parts = axisK_->text().split(QLatin1Char(','));
        bool ok = parts.size() == 3;
        for (int i = 0; ok && i < 3; ++i) {
            o.axisK[static_cast<std::size_t>(i)] = parts[i].trimmed().toDouble(&ok);
            ok = ok && o.axisK[static_cast<std::size_t>(i)] > 0;
        }
        if (!ok) {
            error = QStringLiteral("The axis factors are three positive numbers kx,ky,kz.");
            return false;
        }
        break;
    }
    case Standard::Machine: {
        o.category = CategoryFromName(category_->currentData().toString().toStdString())
                         .value_or(MachineCategory::ClassII);
        if (const QString text = baseline_->text().trimmed(); !text.isEmpty()) {
            bool ok = false;
            const double baseline = text.toDouble(&ok);
            if (!ok || baseline < 0) {
                error = QStringLiteral("The baseline is a velocity RMS in mm/s.");
                return false;
            }
            o.baselineMmS = baseline;
        }
        break;
    }
    case Standard::Structure:
        o.line = line_->currentData().toString().toInt();
        break;
    case Standard::Profile:
        if (profilePath_.isEmpty()) {
            error = QStringLiteral("Choose a profile (a CSV file of frequency_hz,psd_g2_per_hz).");
            return false;
        }
        if (!LoadProfileFile(profilePath_, o.profile, error)) {
            return false;
        }
        break;
    }
    return true;
}

void CVerdictsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Reassess();
}

void CVerdictsPage::Reassess() {
    refreshTimer_.stop();
    AssessOptions o;
    QString error;
    const std::uint64_t generation = ++requestedGeneration_;
    const auto showNow = [&](const QString& problem) {
        shownGeneration_ = generation;
        assessment_ = Assessment{};
        Show(problem);
    };
    if (!Options(o, error)) {
        showNow(error);
        return;
    }
    if (doc_.record().samples.empty()) {
        showNow(QStringLiteral("No measurement to assess."));
        return;
    }
    Request request{generation, std::make_shared<const MeasurementRecord>(doc_.record()),
                    doc_.display().sampleInterval, std::move(o)};
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(request);
    }
    wake_.notify_one();
}

void CVerdictsPage::Show(const QString& problem) {
    const Assessment& a = assessment_;
    const VerdictLevel level = problem.isEmpty() ? a.level : VerdictLevel::None;
    QString words;
    if (!problem.isEmpty()) {
        words = problem;
    } else if (a.verdict.empty()) {
        words = QStringLiteral("No verdict: the record does not cover the band the standard asks "
                               "for.");
    } else {
        words = QString::fromStdString(a.verdict);
        words[0] = words[0].toUpper();
    }
    verdict_->setText(words);
    verdict_->setProperty("level", QString::fromLatin1(LevelName(level).data()));
    verdict_->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; color: black; }").arg(Background(level)));
    coverage_->setText(problem.isEmpty() ? QString::fromStdString(a.coverage) : QString());

    const bool show = problem.isEmpty();
    figures_->setRowCount(show ? static_cast<int>(a.figures.size()) : 0);
    const QColor grey(128, 128, 128);
    for (int r = 0; show && r < figures_->rowCount(); ++r) {
        const AssessFigure& f = a.figures[static_cast<std::size_t>(r)];
        const QString value = f.value          ? Figure(*f.value)
                              : f.text.empty() ? QStringLiteral("-")
                                               : QString::fromStdString(f.text);
        const QString cells[3] = {QString::fromStdString(f.label), value,
                                  QString::fromStdString(f.unit)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 1) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            if (!a.covered) {
                item->setForeground(grey);
            }
            figures_->setItem(r, c, item);
        }
    }
    QStringList notes;
    if (show) {
        notes << QStringLiteral("Indicative: the logger is not a class-1 instrument.");
        for (const std::string& n : a.notes) {
            notes << QString::fromStdString(n);
        }
        for (const ExceedanceBand& b : a.bands) {
            notes << QStringLiteral("%1 above the profile from %2 to %3 Hz, up to %4 dB.")
                         .arg(QChar::fromLatin1("XYZ"[b.axis]))
                         .arg(Figure(b.startHz), Figure(b.endHz), Figure(b.largestRatioDb));
        }
    }
    notes_->setText(notes.join(QStringLiteral("\n\n")));

    if (show && !a.plotHz.empty()) {
        std::vector<PlotCurve> curves;
        curves.push_back(
            {QString::fromStdString(a.measuredName), QColor(30, 90, 200), a.measured, false});
        curves.push_back({QString::fromStdString(a.curveName), QColor(200, 40, 40), a.curve, true});
        plot_->SetData(a.plotHz, std::move(curves), QString::fromStdString(a.plotUnit));
    } else {
        plot_->Clear();
    }
}

} // namespace quiver
