// The main window's preview area: the black panel the player (FFPlayer2) draws into, the image
// buttons under it (play, pause, restart, sound, snapshot, snapshot settings), the seek bar
// and the snapshot menu. Everything runs on the UI thread.
#pragma once

#include <QGroupBox>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/controller/RunView.h"
#include "player/FFPlayer.h"

class QActionGroup;
class QAction;
class QMenu;

namespace qv::app {

class TCameraSound;
class TImageButton;
class TSeekBar;
class TVideoSurface;

class TPreviewPanel : public QGroupBox {
  Q_OBJECT

 public:
  // executableDir holds "LibAV"; dataDir "sounds/cam.wav"; home is the user's home folder
  // (the default snapshot folder lies under it).
  TPreviewPanel(std::string executableDir, std::string dataDir, std::string settingsFile,
                std::string home, QWidget* parent = nullptr);
  ~TPreviewPanel() override;

  void SetDesktop(IDesktopActions& desktop) { desktop_ = &desktop; }
  // Asked by "停止": whether the list has a selected row.
  void SetRowSelectedCheck(std::function<bool()> check) { rowSelected_ = std::move(check); }

  // A row became selected: the seek bar to 0, its file becomes the preview file and, unless
  // the list is being rearranged, opens paused on its first picture.
  void Select(const std::string& sourceFile, bool listBusy);
  void StartPreview();
  // The player closed (waiting for it) and the panel black again.
  void ClosePreview();
  // The player's position, state and picture-hook handlers cleared.
  void DetachEvents();
  // Reads "Picture" (writing "BMP" when unusable) and checks its menu item.
  void CheckStoredPictureType();

  void Image3Click();   // "播放"
  void Image4Click();   // "暂停"
  void Image5Click();   // "停止": back to the first picture, paused
  void Image14Click();  // "声音/静音"
  void Image24Click();  // "捕捉快照"
  // "快照设置" pressed: the type's item checked, and the menu at `at` (global) when given.
  void Image26Down(const QPoint* at);
  void OpenSnapshotFolder();    // "打开快照目录"
  void ChooseSnapshotFolder();  // "设置快照目录"
  void SetPictureType(const std::string& key);

  TFFPlayer& FFPlayer2() { return player_; }
  TCameraSound& CameraSound() { return *camera_; }
  QMenu* SnapshotMenu() const { return menu_; }
  const std::string& PreviewFile() const { return previewFile_; }
  std::int64_t PreviewDuration() const { return previewDuration_; }
  // The position the seek bar asked for last (microseconds), -1 before any.
  std::int64_t LastSeekTarget() const { return lastSeekTarget_; }

 signals:
  void LogLine(const QString& line);
  void StatusText(const QString& text);
  void FocusList();

 private:
  void BuildMenu();
  bool OpenPaused();
  void FileOpened(std::int64_t duration);
  void SeekBarUp();
  void ShowMute();
  void ReportSnapshotFailure(const std::string& reason);

  const std::string executableDir_;
  const std::string settingsFile_;
  const std::string home_;
  TFFPlayer player_;
  std::unique_ptr<TCameraSound> camera_;
  IDesktopActions* desktop_ = nullptr;
  std::function<bool()> rowSelected_;

  std::string previewFile_;
  std::int64_t previewDuration_ = 0;
  std::int64_t lastSeekTarget_ = -1;
  bool seekGuard_ = false;  // the bar's own setting of its range and position, not the user

  QWidget* panel_ = nullptr;  // Panel2
  TVideoSurface* surface_ = nullptr;
  TSeekBar* seekBar_ = nullptr;
  TImageButton* play_ = nullptr;
  TImageButton* pause_ = nullptr;
  TImageButton* stop_ = nullptr;
  TImageButton* sound_ = nullptr;
  TImageButton* snapshot_ = nullptr;
  TImageButton* settings_ = nullptr;
  QMenu* menu_ = nullptr;  // kelPopupMenu4
  QActionGroup* types_ = nullptr;
};

}  // namespace qv::app
