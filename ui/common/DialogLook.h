#pragma once
// The common look of the program's dialogs: a solid background colour for the
// dialog and its controls, and push buttons that show a 99 x 28 image instead of
// the platform's button face. The button images are drawn here in code; the
// colour of an image's bottom-left pixel is its transparent colour.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

namespace quiver {

// Background of the logger setup, download, run, colour, view and axis dialogs.
inline const QColor kSetupDialogColor{124, 185, 200};
// Background of the summary bar.
inline const QColor kSummaryBarColor{220, 220, 220};
// The main frame's client area behind the bars and panes.
inline const QColor kFrameBackgroundColor{155, 155, 155};

// Paints `dialog` and every control on it (present and added later, through
// palette inheritance) with `color`: window, edit and button backgrounds.
void ApplyDialogLook(QWidget& dialog, const QColor& color);

// The button images of the dialogs.
enum class ButtonImage {
    Ok,             // colour, view and axis setup: OK
    Cancel,         // colour, view and axis setup: Cancel
    Run,            // run dialog: RUN
    RunCancel,      // run dialog: CANCEL
    Download,       // download dialog: Download
    DownloadCancel, // download dialog: Cancel
    Default,        // logger setup: Default
    Setup,          // logger setup: Setup
    SetupCancel,    // logger setup: Cancel
};

inline constexpr int kButtonImageWidth = 99;
inline constexpr int kButtonImageHeight = 28;

// The caption an image shows ("OK", "Cancel", "RUN", "CANCEL", ...).
QString ButtonImageCaption(ButtonImage which);
// The 99 x 28 image of a button; its bottom-left pixel holds the transparent colour.
QImage ButtonImageOf(ButtonImage which);
// `image` as a pixmap whose pixels of the bottom-left pixel's colour are transparent.
QPixmap MaskedPixmap(const QImage& image);

// A push button on `dialog` at `rect` that shows the image; `text` is its
// accessible name (the image carries the caption). Tests find it by `text` as
// objectName too.
QPushButton* MakeDialogImageButton(QWidget& dialog, ButtonImage which, const QRect& rect,
                                   const QString& text);

} // namespace quiver
