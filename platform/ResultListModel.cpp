/*
 * Every appended row goes into rows_ at once, but views see only the first shown_ of them.
 * showAppended announces the unseen tail to the views as one insertion, and clear resets both.
 * Rows are held as code page 936 bytes and become text only when a view asks for display data.
 */
#include "platform/ResultListModel.h"

#include "platform/Text.h"

#include <limits>
#include <stdexcept>

namespace platform {

ResultListModel::ResultListModel(const QString& header, QObject* parent)
    : QAbstractListModel(parent), header_(header)
{
}

void ResultListModel::append(std::string_view caption)
{
    // Qt's model API counts rows in int, so the count stops at INT_MAX and length_error is thrown.
    if (rows_.size() >= static_cast<size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("too many result rows");
    rows_.append(caption);
}

bool ResultListModel::showAppended()
{
    const int count = static_cast<int>(rows_.size());
    if (count == shown_)
        return false;
    // For example, with 3 rows shown and 5 stored, rows 3 to 4 are announced and shown_ becomes 5
    // between begin and end.
    beginInsertRows(QModelIndex(), shown_, count - 1);
    shown_ = count;
    endInsertRows();
    return true;
}

void ResultListModel::clear()
{
    beginResetModel();
    rows_.clear();
    shown_ = 0;
    endResetModel();
}

int ResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    // A row that is stored but not yet shown answers nothing here either.
    if (!index.isValid() || index.row() >= shown_)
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
    // A flat list: the view need not ask any row for children.
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren) : Qt::NoItemFlags;
}

} // namespace platform
