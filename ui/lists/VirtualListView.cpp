#include "ui/lists/VirtualListView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace quiver {

CVirtualListView::CVirtualListView(QWidget* parent) : QAbstractScrollArea(parent) {
    header_ = new QHeaderView(Qt::Horizontal, this);
    header_->setSectionsClickable(false);
    header_->setSectionsMovable(false);
    header_->setStretchLastSection(false);
    header_->setMinimumSectionSize(0);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        UpdateGeometries();
        viewport()->update();
    });
    rowHeight_ = fontMetrics().height() + 4;
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    verticalScrollBar()->setSingleStep(1);
}

void CVirtualListView::setModel(QAbstractItemModel* model) {
    if (model_ != nullptr) {
        disconnect(model_, nullptr, this, nullptr);
    }
    model_ = model;
    header_->setModel(model);
    if (model_ != nullptr) {
        connect(model_, &QAbstractItemModel::modelReset, this, [this] {
            current_ = -1;
            OnRowsChanged();
        });
        connect(model_, &QAbstractItemModel::rowsInserted, this, &CVirtualListView::OnRowsChanged);
        connect(model_, &QAbstractItemModel::rowsRemoved, this, &CVirtualListView::OnRowsChanged);
        connect(model_, &QAbstractItemModel::dataChanged, viewport(),
                qOverload<>(&QWidget::update));
    }
    OnRowsChanged();
}

void CVirtualListView::SetColumnWidths(const std::vector<int>& widths) {
    for (std::size_t c = 0; c < widths.size() && static_cast<int>(c) < header_->count(); ++c) {
        header_->resizeSection(static_cast<int>(c), widths[c]);
    }
    UpdateGeometries();
    viewport()->update();
}

int CVirtualListView::ColumnWidth(int column) const {
    return header_->sectionSize(column);
}

void CVirtualListView::SetGridLines(bool on) {
    gridLines_ = on;
    viewport()->update();
}

int CVirtualListView::rowCount() const {
    return model_ != nullptr ? model_->rowCount() : 0;
}

int CVirtualListView::topRow() const {
    return verticalScrollBar()->value();
}

int CVirtualListView::visibleRowCount() const {
    return std::max(1, viewport()->height() / rowHeight_);
}

bool CVirtualListView::IsRowVisible(int row) const {
    return row >= topRow() && row < topRow() + visibleRowCount();
}

void CVirtualListView::ScrollToRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    if (row < topRow()) {
        verticalScrollBar()->setValue(row);
    } else if (row >= topRow() + visibleRowCount()) {
        verticalScrollBar()->setValue(row - visibleRowCount() + 1);
    }
}

void CVirtualListView::SetCurrentRow(int row) {
    const int count = rowCount();
    current_ = count == 0 ? -1 : std::clamp(row, 0, count - 1);
    ScrollToRow(current_);
    viewport()->update();
}

void CVirtualListView::OnRowsChanged() {
    if (current_ >= rowCount()) {
        current_ = -1;
    }
    UpdateGeometries();
    viewport()->update();
}

void CVirtualListView::UpdateGeometries() {
    const int headerHeight = header_->sizeHint().height();
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect contents = contentsRect();
    header_->setGeometry(contents.left(), contents.top(), viewport()->width(), headerHeight);

    const int visible = visibleRowCount();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(visible);
    vertical->setRange(0, std::max(0, rowCount() - visible));

    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(20);
    horizontal->setRange(0, std::max(0, header_->length() - viewport()->width()));
    header_->setOffset(horizontal->value());
}

void CVirtualListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateGeometries();
}

void CVirtualListView::scrollContentsBy(int, int) {
    header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void CVirtualListView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    if (model_ == nullptr) {
        return;
    }
    const int count = rowCount();
    const int columns = header_->count();
    const int top = topRow();
    const int last = std::min(count, top + viewport()->height() / rowHeight_ + 1);
    const int width = std::min(viewport()->width(), header_->length() - header_->offset());
    const QColor gridColor = pal.color(QPalette::Mid);
    for (int row = top; row < last; ++row) {
        const int y = (row - top) * rowHeight_;
        const bool selected = row == current_;
        if (selected) {
            painter.fillRect(
                QRect(0, y, std::max(width, 0), rowHeight_),
                pal.color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        }
        painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        for (int column = 0; column < columns; ++column) {
            const int w = header_->sectionSize(column);
            if (w <= 0) {
                continue;
            }
            const int x = header_->sectionViewportPosition(column);
            if (x >= viewport()->width() || x + w <= 0) {
                continue;
            }
            const QString text = model_->data(model_->index(row, column)).toString();
            const QRect cell(x + 6, y, w - 12, rowHeight_);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
        }
        if (gridLines_) {
            painter.setPen(gridColor);
            painter.drawLine(0, y + rowHeight_ - 1, width - 1, y + rowHeight_ - 1);
        }
    }
    if (gridLines_) {
        painter.setPen(gridColor);
        const int bottom = std::min(viewport()->height(), (last - top) * rowHeight_) - 1;
        for (int column = 0; column < columns; ++column) {
            const int w = header_->sectionSize(column);
            if (w <= 0) {
                continue;
            }
            const int x = header_->sectionViewportPosition(column) + w - 1;
            painter.drawLine(x, 0, x, bottom);
        }
    }
}

void CVirtualListView::keyPressEvent(QKeyEvent* event) {
    const int count = rowCount();
    int row = current_;
    switch (event->key()) {
    case Qt::Key_Up:
        row = current_ < 0 ? 0 : current_ - 1;
        break;
    case Qt::Key_Down:
        row = current_ + 1;
        break;
    case Qt::Key_PageUp:
        row = (current_ < 0 ? topRow() : current_) - visibleRowCount();
        break;
    case Qt::Key_PageDown:
        row = (current_ < 0 ? topRow() : current_) + visibleRowCount();
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = count - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (count > 0) {
        SetCurrentRow(row);
    }
    event->accept();
}

void CVirtualListView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const int row = topRow() + static_cast<int>(event->position().y()) / rowHeight_;
    if (row < rowCount()) {
        SetCurrentRow(row);
    }
    event->accept();
}

} // namespace quiver
