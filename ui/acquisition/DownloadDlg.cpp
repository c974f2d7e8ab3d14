#include "ui/acquisition/DownloadDlg.h"

#include "ui/acquisition/AcquisitionDialogLook.h"
#include "ui/common/DialogLook.h"
#include "ui/common/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

namespace quiver {

namespace {
constexpr int kWidthDu = 200;
constexpr int kButtonTopDu = 42;
} // namespace

CDownloadDlg::CDownloadDlg(CAcquisitionSession& session, QWidget* parent)
    : CPollingDialog(session, parent) {
    setFont(AcquisitionDialogFont());
    const DialogUnits du(font());
    setFixedSize(du.X(kWidthDu), du.Y(kButtonTopDu) + kButtonImageHeight + du.Y(7));
    ApplyAcquisitionDialogLook(*this);

    statusLabel_ = new QLabel(this);
    statusLabel_->setGeometry(du.Rect(10, 8, 180, 26));
    statusLabel_->setWordWrap(true);
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const int left = du.X(24);
    const int right = du.X(176);
    const int top = du.Y(kButtonTopDu);
    downloadButton_ = MakeAcquisitionButton(*this, AcquisitionButton::DownloadOk,
                                            ButtonRowPosition(left, right, top, 2, 0));
    cancelButton_ = MakeAcquisitionButton(*this, AcquisitionButton::DownloadCancel,
                                          ButtonRowPosition(left, right, top, 2, 1));
    downloadButton_->setDefault(true);
    connect(downloadButton_, &QPushButton::clicked, this, &CDownloadDlg::OnDownload);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

CDownloadDlg::~CDownloadDlg() = default;

void CDownloadDlg::Prepare() {
    downloaded_ = false;
    statusLabel_->setText(QStringLiteral("Waiting for connecting..."));
    BeginPolling();
}

QString CDownloadDlg::statusText() const {
    return statusLabel_->text();
}

void CDownloadDlg::Polled(bool found) {
    statusLabel_->setText(
        found ? QStringLiteral("Press Download to stop logging and load data from logger, or "
                               "Cancel to exit.")
              : QStringLiteral("Connecting failed. Ensure logger inserted and try again."));
}

void CDownloadDlg::OnDownload() {
    if (!connected()) {
        return;
    }
    accept();
    // The download ends later, in the session.
    downloaded_ = download_ && download_();
}

} // namespace quiver
