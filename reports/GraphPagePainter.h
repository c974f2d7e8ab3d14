#pragma once
// How the printed report reaches the graph view's drawing without depending on
// the graph: the view (or whoever holds it) implements this interface.
#include <QImage>

namespace quiver {

class IGraphPagePainter {
public:
    virtual ~IGraphPagePainter() = default;

    // The view's whole client-area drawing as a paint for a printer makes it: at
    // the view's client size, the band above the graph's frame white and no child
    // control drawn. Null when there is nothing to draw.
    virtual QImage RenderGraphImage() = 0;
};

} // namespace quiver
