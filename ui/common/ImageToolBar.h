#pragma once
// A toolbar whose buttons show true-colour images with a transparent
// background. Each image list comes from one row of equal-width button images;
// the colour of the bottom-left pixel of the row is the transparent colour.
// Button k (counting only buttons, not separators) shows image k of each list.
#include <QImage>
#include <QPixmap>
#include <QToolBar>

#include <vector>

class QAction;
class QToolButton;

namespace quiver {

class CImageToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CImageToolBar(QWidget* parent = nullptr);

    // Cuts `row` into width / buttonWidth images (the remainder is ignored),
    // each buttonWidth x row height, with the bottom-left pixel's colour made
    // transparent. False (and `out` untouched) when the row is null or
    // narrower than one button.
    static bool BuildImageList(const QImage& row, int buttonWidth, std::vector<QPixmap>& out);

    // Builds and installs the normal list, then the hot and the disabled lists
    // for those that are given (not null). Stops and returns false at the first
    // list that cannot be built; lists installed before stay installed.
    bool SetTrueColorImages(int buttonWidth, const QImage& normal, const QImage& hot,
                            const QImage& disabled);
    // The same from image files (for example ":/res/toolbar.png").
    bool SetTrueColorImages(int buttonWidth, const QString& normalPath, const QString& hotPath,
                            const QString& disabledPath);

    // Appends a button for `action`; it shows the next image of the lists.
    QToolButton* AddImageButton(QAction* action);

    const std::vector<QPixmap>& normalImages() const { return normal_; }
    const std::vector<QPixmap>& hotImages() const { return hot_; }
    const std::vector<QPixmap>& disabledImages() const { return disabled_; }
    // The buttons in the order they were added.
    const std::vector<QAction*>& imageActions() const { return actions_; }

private:
    void ApplyIcons();

    std::vector<QPixmap> normal_;
    std::vector<QPixmap> hot_;
    std::vector<QPixmap> disabled_;
    std::vector<QAction*> actions_;
};

} // namespace quiver
