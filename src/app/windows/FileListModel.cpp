/*
 * Keeps the conversion list's rows in a vector and shows them to views as a flat table, in which
 * child indexes have no rows or columns. Rows are added, removed or cleared inside the matching
 * begin/end calls. The setters check the row index, change one field and report only the cells
 * that show it. None of these keep column 0's numbers in order; Renumber rewrites them.
 */
#include "app/windows/FileListModel.h"

#include <QFileInfo>
#include <utility>

namespace qv::app {

namespace {

const char* const kCaptions[FileListModel::ColumnCount] = {
    "序号", "视频源文件", "源格式", "目标格式", "当前时间", "转换进度", "状态"};

// The cell is empty until a progress is set. For example, 42 with Remaining "剩余 1:05" gives "42%
// 剩余 1:05", two spaces apart.
QString ProgressText(const FileRow& row) {
  if (!row.Progress) return {};
  QString text = QString::number(*row.Progress) + "%";
  if (!row.Remaining.isEmpty()) text += "  " + row.Remaining;
  return text;
}

}  // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {}

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

int FileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  // This check comes before Row, whose at() would throw for a row outside the list.
  if (!index.isValid() || !Valid(index.row())) return {};
  const FileRow& row = Row(index.row());
  if (role == ProgressRole) return row.Progress ? QVariant(*row.Progress) : QVariant();
  if (role == RemainingRole) return row.Remaining;
  // A failure's reason is the tooltip of every cell in its row; otherwise only the source cell has
  // a tooltip, the full path.
  if (role == Qt::ToolTipRole) {
    if (!row.Failure.isEmpty()) return row.Failure;
    return index.column() == ColSource ? row.SourceFile : QVariant();
  }
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  switch (index.column()) {
    case ColNumber:
      return row.Number;
    case ColSource:
      return row.SourceFile;
    case ColSourceFormat:
      return row.SourceFormat;
    case ColTargetFormat:
      return row.TargetFormat;
    case ColTime:
      return row.Time;
    case ColProgress:
      return ProgressText(row);
    case ColState:
      return row.State;
    default:
      return {};
  }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= ColumnCount)
    return {};
  return QString::fromUtf8(kCaptions[section]);
}

void FileListModel::Append(FileRow row) {
  // First and last are both Count(): one row after the current end.
  beginInsertRows({}, Count(), Count());
  rows_.push_back(std::move(row));
  endInsertRows();
}

void FileListModel::Remove(int row) {
  if (!Valid(row)) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void FileListModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

// Whole rows move, numbers included, so column 0 stays out of order until Renumber runs.
void FileListModel::Swap(int a, int b) {
  if (!Valid(a) || !Valid(b) || a == b) return;
  std::swap(rows_[static_cast<std::size_t>(a)], rows_[static_cast<std::size_t>(b)]);
  RowChanged(a, 0, ColumnCount - 1);
  RowChanged(b, 0, ColumnCount - 1);
}

void FileListModel::Renumber() {
  for (int i = 0; i < Count(); ++i)
    rows_[static_cast<std::size_t>(i)].Number = QString::number(i + 1);
  // One signal covers the whole column; it is skipped on an empty list, where index(-1, ...) would
  // be invalid.
  if (Count() > 0) emit dataChanged(index(0, ColNumber), index(Count() - 1, ColNumber));
}

void FileListModel::SetState(int row, const QString& state) {
  if (!Valid(row)) return;
  rows_[static_cast<std::size_t>(row)].State = state;
  RowChanged(row, ColState, ColState);
}

void FileListModel::SetTime(int row, const QString& time) {
  if (!Valid(row)) return;
  rows_[static_cast<std::size_t>(row)].Time = time;
  RowChanged(row, ColTime, ColTime);
}

void FileListModel::SetProgress(int row, int column, qint64 percent) {
  // Any other column is ignored, and the percent is stored without clamping.
  if (!Valid(row) || column != ColProgress) return;
  rows_[static_cast<std::size_t>(row)].Progress = percent;
  RowChanged(row, ColProgress, ColProgress);
}

void FileListModel::SetRemaining(int row, const QString& text) {
  // An unchanged text signals nothing; a change is reported on the progress cell, where
  // ProgressText shows it.
  if (!Valid(row) || rows_[static_cast<std::size_t>(row)].Remaining == text) return;
  rows_[static_cast<std::size_t>(row)].Remaining = text;
  RowChanged(row, ColProgress, ColProgress);
}

void FileListModel::SetFailure(int row, const QString& reason) {
  if (!Valid(row)) return;
  rows_[static_cast<std::size_t>(row)].Failure = reason;
  // The whole row is reported because the failure's tooltip covers every column.
  RowChanged(row, 0, ColumnCount - 1);
}

void FileListModel::RowChanged(int row, int first, int last) {
  emit dataChanged(index(row, first), index(row, last));
}

// Only the file name is searched, so a dot in a folder name is ignored: "/a.b/clip" gives empty,
// "/a/clip.tar.gz" gives "GZ", and "/a/clip." gives empty.
QString UpperExtension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf('.');
  return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

}  // namespace qv::app
