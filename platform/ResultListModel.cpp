#include "platform/ResultListModel.h"

#include "platform/Text.h"

namespace platform {

ResultListModel::ResultListModel(const QString& header, QObject* parent)
    : QAbstractListModel(parent), header_(header)
{
}

void ResultListModel::append(std::string_view caption)
{
    const int row = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), row, row);
    rows_.append(caption);
    endInsertRows();
}

void ResultListModel::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    if (role == Qt::DisplayRole)
        return fromCp936(std::string(rows_.at(static_cast<size_t>(index.row()))));
    return {};
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return header_;
    return {};
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

} // namespace platform
