// The encoder component's task list: TFFmpegList owns the tasks in list order. Declared apart
// from the task so that a header holding a list need not compile the engine's job; whoever
// reaches into a task includes FFmpegTask.h.
#pragma once

#include <memory>
#include <vector>

namespace qv {

class TCustomFFmpeg;
class TFFmpeg;

class TFFmpegList {
 public:
  TFFmpegList();
  ~TFFmpegList();
  TFFmpegList(const TFFmpegList&) = delete;
  TFFmpegList& operator=(const TFFmpegList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // Throws std::out_of_range "List index out of bounds (%d)" outside the list.
  TFFmpeg& operator[](int index) const;
  // -1 when the job is not in the list.
  int IndexOf(const TCustomFFmpeg* job) const;
  int Add(std::unique_ptr<TFFmpeg> task);
  // Frees the task; later tasks move down one index.
  void Delete(int index);
  void Clear();

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<TFFmpeg>> items_;
};

}  // namespace qv
