#pragma once
// The Analysis window's page "Verdicts": the document read against a standard
// (whole-body vibration, machine severity zones, structural vibration, a
// transport profile). The standard and its parameters are chosen here and
// remembered in the settings ([Verdicts]); the page shows the verdict in words
// on green, amber or red (grey when the record does not cover the band for
// one), the band covered against the band asked for, the figures (grey without
// a verdict), the notes, and the measured spectrum with the standard's curve
// over it (the weighted spectrum, the B/C boundary, the line, the profile).
//
// It follows the document: a new record, and a live sample at most every
// 250 ms, reassess it while the page is shown.
#include "analysis/Standards.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quiver {

class CQMDoc;
class CSpectrumPlot;
class IPrompts;
struct Settings;

class CVerdictsPage : public QWidget {
    Q_OBJECT
public:
    CVerdictsPage(CQMDoc& doc, Settings& settings, IPrompts& prompts, QWidget* parent = nullptr);

    // Assesses the document now with the options shown.
    void Reassess();
    // The options as the page's fields give them; false with the reason in
    // `error` when a field cannot be read (shown on the page instead).
    bool Options(AssessOptions& out, QString& error) const;
    const Assessment& assessment() const { return assessment_; }

    QComboBox& standardBox() { return *standard_; }
    QComboBox& categoryBox() { return *category_; }
    QComboBox& lineBox() { return *line_; }
    QLineEdit& exposureEdit() { return *exposure_; }
    QLineEdit& axisKEdit() { return *axisK_; }
    QLineEdit& baselineEdit() { return *baseline_; }
    QLabel& profileLabel() { return *profileName_; }
    QPushButton& profileButton() { return *chooseProfile_; }
    QLabel& verdictLabel() { return *verdict_; }
    QLabel& coverageLabel() { return *coverage_; }
    QLabel& notesLabel() { return *notes_; }
    QTableWidget& figuresTable() { return *figures_; }
    CSpectrumPlot& plot() { return *plot_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void RestoreChoices();
    void RememberChoices();
    void OnChanged();
    void ChooseProfile();
    void ShowParameters();
    void Show(const QString& problem);

    CQMDoc& doc_;
    Settings& settings_;
    IPrompts& prompts_;
    QString profilePath_;
    Assessment assessment_;
    bool restoring_ = false;
    QTimer refreshTimer_;

    QComboBox* standard_ = nullptr;
    QWidget* wbvRow_ = nullptr;
    QWidget* machineRow_ = nullptr;
    QWidget* structureRow_ = nullptr;
    QWidget* profileRow_ = nullptr;
    QLineEdit* exposure_ = nullptr;
    QLineEdit* axisK_ = nullptr;
    QComboBox* category_ = nullptr;
    QLineEdit* baseline_ = nullptr;
    QComboBox* line_ = nullptr;
    QLabel* profileName_ = nullptr;
    QPushButton* chooseProfile_ = nullptr;
    QLabel* verdict_ = nullptr;
    QLabel* coverage_ = nullptr;
    QTableWidget* figures_ = nullptr;
    QLabel* notes_ = nullptr;
    CSpectrumPlot* plot_ = nullptr;
};

} // namespace quiver
