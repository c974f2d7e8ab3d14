#pragma once
// How the printed report reaches the graph view's drawing without depending on
// the graph: whoever holds the view adapts it with a GraphPageFunction.
#include <QImage>

#include <functional>

namespace quiver {

class IGraphPagePainter {
public:
    virtual ~IGraphPagePainter() = default;

    // The view's whole client-area drawing as a paint for a printer makes it: at
    // the view's client size, the band above the graph's frame white and no child
    // control drawn. Null when there is nothing to draw.
    virtual QImage RenderGraphImage() = 0;
};

// The interface over a drawing function, for holders of the view that pick the
// size it draws at.
class GraphPageFunction : public IGraphPagePainter {
public:
    explicit GraphPageFunction(std::function<QImage()> render) : render_(std::move(render)) {}
    QImage RenderGraphImage() override { return render_ ? render_() : QImage(); }

private:
    std::function<QImage()> render_;
};

} // namespace quiver
