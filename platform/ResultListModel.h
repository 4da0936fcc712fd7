#pragma once
// The result list's rows behind ListView1: one column, one number per row. Rows are
// stored at once (the duplicate test sees them) but handed to the views in batches, so a
// page of numbers costs one layout of the list, not one per number.
#include "core/ResultRows.h"

#include <QAbstractListModel>
#include <string_view>

namespace platform {

class ResultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ResultListModel(const QString& header, QObject* parent = nullptr);

    // Every row, those not yet shown included.
    const core::ResultRows& rows() const { return rows_; }
    void append(std::string_view caption); // code page 936 bytes; shown at showAppended()
    // Hands the rows appended since the last call to the views; true when there were any.
    bool showAppended();
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    core::ResultRows rows_;
    int shown_ = 0; // the rows the views know of
    QString header_;
};

} // namespace platform
