#pragma once
// The download dialog: polls once a second for the logger and, on Download,
// closes and reads the logger's memory into the current measurement.
#include "ui/acquisition/PollingDialog.h"

#include <functional>

class QLabel;
class QPushButton;

namespace quiver {

class CDownloadDlg : public CPollingDialog {
    Q_OBJECT
public:
    explicit CDownloadDlg(CAcquisitionSession& session, QWidget* parent = nullptr);
    ~CDownloadDlg() override;

    // What Download does once the dialog has closed: start the download; true
    // when it started (it runs on after this returns). Set by the owner.
    using Download = std::function<bool()>;
    void SetDownload(Download download) { download_ = std::move(download); }

    // The opening steps; the owner then runs the dialog modally (tests show it
    // and drive it with events instead).
    void Prepare();
    bool downloaded() const { return downloaded_; }

    QString statusText() const;
    QPushButton* downloadButton() const { return downloadButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    void Polled(bool found) override;

private:
    void OnDownload();

    Download download_;
    bool downloaded_ = false;

    QLabel* statusLabel_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace quiver
