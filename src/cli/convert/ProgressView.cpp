#include "ProgressView.h"

#include "runtime/StringFormat.h"

namespace qv::cli {

std::string TimeText(std::int64_t us) {
  if (us < 0) us = 0;
  const std::int64_t hundredths = us / 10000;
  return Format("%02lld:%02lld:%02lld.%02lld", static_cast<long long>(hundredths / 360000),
                static_cast<long long>(hundredths / 6000 % 60), static_cast<long long>(hundredths / 100 % 60),
                static_cast<long long>(hundredths % 100));
}

std::string TProgressView::LineText(const TProgressInfo& info, double speed, const std::string& name) {
  std::string percent = "   ?";
  if (info.TotalDuration > 0) {
    const std::int64_t p = info.OutputTime * 100 / info.TotalDuration;
    percent = Format("%3lld%%", static_cast<long long>(p > 100 ? 100 : p));
  }
  std::string text = percent + "  " + TimeText(info.OutputTime);
  if (info.FramesPerSecond >= 0) text += Format("  fps %3d", info.FramesPerSecond);
  text += speed > 0 ? Format("  speed %.2fx", speed) : std::string("  speed -");
  return text + "  " + name;
}

void TProgressView::Started(int taskIndex) { started_[taskIndex] = std::chrono::steady_clock::now(); }

void TProgressView::Update(const TProgressInfo& info, const std::string& name) {
  const auto now = std::chrono::steady_clock::now();
  TLine& line = live_[info.TaskIndex];
  const auto start = started_.find(info.TaskIndex);
  const double wall = start == started_.end() ? 0 : std::chrono::duration<double>(now - start->second).count();
  const double speed = wall > 0 ? static_cast<double>(info.OutputTime) / 1e6 / wall : 0;
  line.Text = LineText(info, speed, name);
  if (!terminal_) {
    std::fprintf(out_, "[%d] %s\n", info.TaskIndex, line.Text.c_str());
    std::fflush(out_);
    return;
  }
  Erase();
  Draw();
}

void TProgressView::Finish(int taskIndex, const std::string& text) {
  Erase();
  live_.erase(taskIndex);
  std::fprintf(out_, "%s\n", text.c_str());
  Draw();
}

void TProgressView::Message(const std::string& text) {
  Erase();
  std::fprintf(out_, "%s\n", text.c_str());
  Draw();
}

void TProgressView::Erase() {
  if (!terminal_) return;
  // Up over the block, clearing each line.
  for (int i = 0; i < drawn_; ++i) std::fputs("\x1b[1A\x1b[2K", out_);
  std::fputs("\r", out_);
  drawn_ = 0;
}

void TProgressView::Draw() {
  if (!terminal_) {
    std::fflush(out_);
    return;
  }
  for (const auto& [index, line] : live_) {
    std::fprintf(out_, "[%d] %s\n", index, line.Text.c_str());
    ++drawn_;
  }
  std::fflush(out_);
}

}  // namespace qv::cli
