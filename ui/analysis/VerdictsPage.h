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
// 250 ms, reassess it while the page is shown. The assessment runs on a thread
// the page keeps, on a copy of the record; a result that a newer request
// overtook is dropped.
#include "analysis/Standards.h"

#include <QTimer>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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
    // Waits for a running assessment; its result is dropped.
    ~CVerdictsPage() override;

    // Starts an assessment of the document with the options shown (a problem
    // with the options, or an empty record, is shown at once).
    void Reassess();
    // Whether an assessment is under way (its result not yet shown).
    bool busy() const { return shownGeneration_ != requestedGeneration_; }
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
    void Work();
    void TakeResult(std::uint64_t generation, Assessment result);

    CQMDoc& doc_;
    Settings& settings_;
    IPrompts& prompts_;
    QString profilePath_;
    Assessment assessment_;
    bool restoring_ = false;
    QTimer refreshTimer_;

    // The worker: the latest request waits in `pending_` while one runs.
    struct Request {
        std::uint64_t generation = 0;
        std::shared_ptr<const MeasurementRecord> record;
        double interval = 0.0;
        AssessOptions options;
    };
    std::uint64_t requestedGeneration_ = 0;
    std::uint64_t shownGeneration_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> pending_;
    bool stop_ = false;
    std::thread worker_;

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
