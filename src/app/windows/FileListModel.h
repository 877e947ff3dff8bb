// The conversion list as an item model: one row per queued file, seven columns, the progress
// bar's value in column 5. The window's list view shows it; the rows' order is the task
// slots' order.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <optional>
#include <vector>

namespace qv::app {

struct FileRow {
  QString Number;                  // "序号", renumbered after every change
  QString SourceFile;              // full path
  QString SourceFormat;            // "AVI"; empty without extension
  QString TargetFormat;            // "MP4"
  QString Time = "0";              // "当前时间"
  std::optional<qint64> Progress;  // empty cell until a run sets it
  QString Remaining;               // beyond the design: "剩余 1:05" in the progress cell
  QString State;                   // "准备", "转换中...", ...
  QString Failure;                 // why the row's task could not be made (tooltip)
};

class FileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    ColNumber,
    ColSource,
    ColSourceFormat,
    ColTargetFormat,
    ColTime,
    ColProgress,
    ColState,
    ColumnCount
  };
  // Column 5's value (qint64, not limited to 100) or an invalid variant when empty.
  static constexpr int ProgressRole = Qt::UserRole + 1;
  static constexpr int RemainingRole = Qt::UserRole + 2;

  explicit FileListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const FileRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  int Count() const { return static_cast<int>(rows_.size()); }

  void Append(FileRow row);
  void Remove(int row);
  void Clear();
  // Rows a and b exchange every text.
  void Swap(int a, int b);
  // Column 0 := "1" to "n".
  void Renumber();

  void SetState(int row, const QString& state);
  void SetTime(int row, const QString& time);
  // A row or column outside the list does nothing; only column 5 holds a bar.
  void SetProgress(int row, int column, qint64 percent);
  void SetRemaining(int row, const QString& text);
  void SetFailure(int row, const QString& reason);

 private:
  bool Valid(int row) const { return row >= 0 && row < Count(); }
  void RowChanged(int row, int first, int last);

  std::vector<FileRow> rows_;
};

// "AVI" from "/a/clip.avi"; empty when the name has no extension.
QString UpperExtension(const QString& path);

}  // namespace qv::app
