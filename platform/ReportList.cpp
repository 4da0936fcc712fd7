#include "platform/ReportList.h"

#include <QFocusEvent>

namespace platform {

QModelIndex ReportList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // A table's Home and End stay in the row and go to its first or last column, which in
    // one column is nowhere; a report list goes to the first or last row, as Ctrl does.
    if (cursorAction == MoveHome || cursorAction == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(cursorAction, modifiers);
}

void ReportList::focusInEvent(QFocusEvent* event)
{
    // The focus mark sits on the current row. A click makes the clicked row current; the
    // keyboard finds the row it left, or the top row in view when none is current (the
    // table would take the first row, which a run has long scrolled away from), and the
    // row is brought into view so that the mark shows.
    const bool keyboard = event->reason() != Qt::MouseFocusReason;
    if (keyboard && model() && selectionModel() && !currentIndex().isValid()) {
        int top = rowAt(0);
        // A row cut off at the top would be scrolled to: take the first one shown whole.
        if (top >= 0 && rowViewportPosition(top) < 0 && top + 1 < model()->rowCount(rootIndex()))
            ++top;
        if (top >= 0)
            selectionModel()->setCurrentIndex(model()->index(top, 0, rootIndex()), QItemSelectionModel::NoUpdate);
    }
    QTableView::focusInEvent(event);
    if (keyboard && currentIndex().isValid())
        scrollTo(currentIndex());
}

} // namespace platform
