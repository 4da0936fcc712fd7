#pragma once
// A one-column table that acts as a report list view: Home and End go to the first and
// last row, and the keyboard's arrival shows on a row in view.
#include <QTableView>

namespace platform {

class ReportList : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace platform
