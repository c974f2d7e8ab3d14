#pragma once
// The graph view as the commands that draw it (render, print) prepare it: the
// window's look, the settings file's colours, view options and vertical range,
// the real view offscreen at a client size, and the zoom resets the window
// runs after opening a document.
#include "base/Settings.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace quiver {

class CQMDoc;
class CQMView;
struct CliArgs;

// The largest side of a view the commands draw; its picture is held in memory.
inline constexpr int kMaxViewSide = 8192;

// "--size WxH" of `args`, sides from 1 to kMaxViewSide, into `size`; `size` is
// kept without the option. False with the usage message in `error`.
bool ReadViewSize(const CliArgs& args, QSize& size, QString& error);

// Whether the memory holds the pictures a view of `size` draws (its buffer
// and one copy) and `extra` pixels more (an export's image); else false with
// "Not enough memory for a WxH picture." naming `named` in `error`. Tried
// before the view is made, so that a picture too large for the memory is told
// in one sentence instead of the painter's warnings.
bool MemoryHoldsPictures(QSize size, QSize extra, QSize named, QString& error);

// While it lives, the painter's and the image's warnings are not printed but
// counted: a picture that could not be allocated after all is then told as
// "Not enough memory for a WxH picture.".
class PictureWarningGuard {
public:
    PictureWarningGuard();
    ~PictureWarningGuard();
    PictureWarningGuard(const PictureWarningGuard&) = delete;
    PictureWarningGuard& operator=(const PictureWarningGuard&) = delete;
    // Whether a painter or an image warned since the guard was made.
    bool Warned() const;
};

class CliView {
public:
    // Sets the Fusion look with its standard palette, reads the settings file
    // and shows the view of `doc` (loaded already) offscreen at `size`.
    CliView(CQMDoc& doc, QSize size);
    ~CliView();
    CliView(const CliView&) = delete;
    CliView& operator=(const CliView&) = delete;

    CQMView& view() { return *view_; }

    // The frequency-domain graph of a spectral capture; false with a message
    // naming `input` for any other record.
    bool ShowFrequencyDomain(const QString& input, QString& error);

    // The deferred zoom resets of the window: the main frame's after the load,
    // the view's after its first paint of a measurement.
    void RunDeferredZoomResets();
    // A paint of the view as the window's paints run it, for what a paint
    // changes in the view, without its child widgets: their pixels are drawn
    // by the grab that makes the picture. Their Fusion gradients are what
    // Qt's raster engine splits over its thread pool, and the process then
    // waits for those threads at every fill.
    void PaintView();
    // The view's picture with its child widgets, as QWidget::grab makes it,
    // drawn in bands of kGrabBand rows, and of kBarBand columns along the
    // horizontal scroll bar, so that no fill reaches the size Qt's raster
    // engine splits over its thread pool (see Grab in CliView.cpp).
    QImage Grab();
    static constexpr int kGrabBand = 64;
    static constexpr int kBarBand = 24;

private:
    CQMDoc& doc_;
    Settings settings_;
    std::unique_ptr<CQMView> view_;
};

} // namespace quiver
