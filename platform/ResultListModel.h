#pragma once
// The result list's rows behind ListView1: one column, one number per row.
#include "core/ResultRows.h"

#include <QAbstractListModel>
#include <string_view>

namespace platform {

class ResultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ResultListModel(const QString& header, QObject* parent = nullptr);

    const core::ResultRows& rows() const { return rows_; }
    void append(std::string_view caption); // code page 936 bytes
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    core::ResultRows rows_;
    QString header_;
};

} // namespace platform
