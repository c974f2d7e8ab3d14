#include "logger/DownloadDlg.h"

#include "logger/AcquisitionDialogLook.h"
#include "logger/LoggerLink.h"
#include "ui/DialogLook.h"
#include "ui/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

namespace quiver {

namespace {
constexpr int kWidthDu = 200;
constexpr int kButtonTopDu = 42;
} // namespace

CDownloadDlg::CDownloadDlg(IUsbBackend& backend, IPrompts& prompts, IClock& clock, QWidget* parent)
    : QDialog(parent), link_(std::make_unique<CLoggerLink>(backend, prompts, clock)) {
    setWindowTitle(QStringLiteral("Connecting..."));
    pollTimer_.setInterval(1000);
    connect(&pollTimer_, &QTimer::timeout, this, &CDownloadDlg::OnPollTimer);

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
    connected_ = false;
    downloaded_ = false;
    setWindowTitle(QStringLiteral("Connecting..."));
    statusLabel_->setText(QStringLiteral("Waiting for connecting..."));
    pollTimer_.start();
}

QString CDownloadDlg::statusText() const {
    return statusLabel_->text();
}

void CDownloadDlg::OnPollTimer() {
    if (link_->FindLogger() == -1) {
        setWindowTitle(QStringLiteral("Not Connected"));
        statusLabel_->setText(
            QStringLiteral("Connecting failed. Ensure logger inserted and try again."));
        connected_ = false;
    } else {
        setWindowTitle(QStringLiteral("Connected"));
        statusLabel_->setText(QStringLiteral(
            "Press Download to stop logging and load data from logger, or Cancel to exit."));
        connected_ = true;
    }
}

void CDownloadDlg::OnDownload() {
    if (!connected_) {
        return;
    }
    accept();
    const bool ok = download_ && download_(*link_);
    link_->CloseLink();
    downloaded_ = ok;
}

void CDownloadDlg::done(int result) {
    pollTimer_.stop();
    QDialog::done(result);
}

} // namespace quiver
