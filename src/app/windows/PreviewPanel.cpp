/*
 * Builds the preview group box and routes its controls to the panel's player. Selecting a row
 * stores the file, and StartPreview opens it paused into the native surface. The file-open
 * callback then sizes the seek bar, and a release or a keyboard step of the bar seeks through
 * SeekBarUp. The snapshot actions open the settings file through IniFile on each use, and the
 * menu's checked picture type is synced from the file again after every snapshot, menu press and
 * type change. seekGuard_ marks the panel's own changes to the bar, so they are not taken as seeks
 * by the user.
 */
#include "app/windows/PreviewPanel.h"

#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "app/model/IniFile.h"
#include "app/model/PreviewSeek.h"
#include "app/model/Snapshot.h"
#include "app/model/SystemSettings.h"
#include "app/windows/CameraSound.h"
#include "app/windows/ImageButton.h"
#include "app/windows/SeekBar.h"
#include "app/windows/VideoSurface.h"

namespace qv::app {

namespace {

// The seek bar gets the same width, which FileOpened turns into 313 positions.
constexpr int kPanelWidth = 313;
constexpr int kPanelHeight = 190;

struct PictureItem {
  const char* key;
  const char* caption;
};
// Each key is written to the settings file and kept as its action's data. The first one, BMP, is
// checked until the stored type is read.
constexpr PictureItem kPictureItems[] = {
    {"BMP", "BMP图片"}, {"JPG", "JPG图片"}, {"GIF", "GIF图片"}, {"PNG", "PNG图片"}};

}  // namespace

TPreviewPanel::TPreviewPanel(std::string executableDir, std::string dataDir,
                             std::string settingsFile, std::string home, QWidget* parent)
    : QGroupBox(QString::fromUtf8("预览"), parent),
      executableDir_(std::move(executableDir)),
      settingsFile_(std::move(settingsFile)),
      home_(std::move(home)),
      camera_(std::make_unique<TCameraSound>(dataDir + "/sounds/cam.wav")) {
  setObjectName("kelRadioGroup3");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  panel_ = new QWidget;
  panel_->setObjectName("Panel2");
  panel_->setAccessibleName(QString::fromUtf8("预览画面"));
  panel_->setFixedSize(kPanelWidth, kPanelHeight);
  panel_->setAutoFillBackground(true);
  QPalette black = panel_->palette();
  black.setColor(QPalette::Window, Qt::black);
  panel_->setPalette(black);
  auto* panelLayout = new QVBoxLayout(panel_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  surface_ = new TVideoSurface(panel_);
  panelLayout->addWidget(surface_);
  surface_->hide();  // the black panel shows while no file is open
  // Whenever the surface is exposed or resized, the player is told the new size of its host
  // window.
  surface_->SetOnExposed(
      [this](int width, int height) { player_.HostWindowChanged(width, height); });
  layout->addWidget(panel_);

  seekBar_ = new TSeekBar;
  seekBar_->setFixedWidth(kPanelWidth);
  // This range holds only until FileOpened sets one value per pixel.
  seekBar_->setRange(0, 10);
  layout->addWidget(seekBar_);
  // Pressing the bar toggles pause. Releasing it always pauses, seeks and resumes, so playback
  // runs after a drag.
  connect(seekBar_, &TSeekBar::MouseDown, this, [this] { player_.TogglePause(); });
  connect(seekBar_, &TSeekBar::MouseUp, this, &TPreviewPanel::SeekBarUp);
  // Beyond the design, for the keyboard: a step of the bar by a key seeks as a drag does.
  connect(seekBar_, &QSlider::valueChanged, this, [this] {
    // Drags are left to MouseUp, and seekGuard_ keeps the resets in Select and FileOpened from
    // seeking.
    if (!seekGuard_ && !seekBar_->isSliderDown()) SeekBarUp();
  });

  play_ = new TImageButton("Image3", "播放", PreviewButtonPictures(PreviewGlyph::Play));
  pause_ = new TImageButton("Image4", "暂停", PreviewButtonPictures(PreviewGlyph::Pause));
  stop_ = new TImageButton("Image5", "停止", PreviewButtonPictures(PreviewGlyph::Stop));
  sound_ = new TImageButton("Image14", "声音/静音", PreviewButtonPictures(PreviewGlyph::Sound));
  snapshot_ = new TImageButton("Image24", "捕捉快照", PreviewButtonPictures(PreviewGlyph::Camera));
  settings_ =
      new TImageButton("Image26", "快照设置", PreviewButtonPictures(PreviewGlyph::Settings));
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  for (TImageButton* b : {play_, pause_, stop_, sound_, snapshot_, settings_})
    buttons->addWidget(b);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->addStretch(1);
  connect(play_, &QAbstractButton::clicked, this, &TPreviewPanel::Image3Click);
  connect(pause_, &QAbstractButton::clicked, this, &TPreviewPanel::Image4Click);
  connect(stop_, &QAbstractButton::clicked, this, &TPreviewPanel::Image5Click);
  connect(sound_, &QAbstractButton::clicked, this, &TPreviewPanel::Image14Click);
  connect(snapshot_, &QAbstractButton::clicked, this, &TPreviewPanel::Image24Click);
  connect(settings_, &TImageButton::MouseDown, this,
          [this](const QPoint& global, Qt::MouseButton button) {
            // Only a left press opens the menu; any other button just re-syncs the checked picture
            // type.
            Image26Down(button == Qt::LeftButton ? &global : nullptr);
            // Without this the button would stay drawn as pressed.
            settings_->setDown(false);  // the menu has taken the mouse; no release comes back
          });
  // The keyboard's way in: the menu under the button.
  connect(settings_, &QAbstractButton::clicked, this, [this] {
    // This stops a click that ends a press, while the menu that press opened is still showing,
    // from opening the menu again.
    if (menu_->isVisible()) return;
    const QPoint below = settings_->mapToGlobal(QPoint(0, settings_->height()));
    Image26Down(&below);
  });

  BuildMenu();
  player_.SetOnFileOpen([this](TCustomPlayer*, std::int64_t duration, int, int, int&, int&) {
    // Of the callback's arguments only the duration is used.
    FileOpened(duration);
  });
}

TPreviewPanel::~TPreviewPanel() {
  // Before the native window goes with the children.
  DetachEvents();
  // Waits for the player to close before the surface widget is destroyed.
  player_.Close(true);
}

void TPreviewPanel::BuildMenu() {
  menu_ = new QMenu(this);
  menu_->setObjectName("kelPopupMenu4");
  QAction* open = menu_->addAction(QString::fromUtf8("打开快照目录"));
  open->setObjectName("OpenSnapshotFolder");
  QAction* choose = menu_->addAction(QString::fromUtf8("设置快照目录"));
  choose->setObjectName("SetSnapshotFolder");
  menu_->addSeparator();
  QMenu* typeMenu = menu_->addMenu(QString::fromUtf8("快照保存类型"));
  typeMenu->setObjectName("SnapshotTypeMenu");
  types_ = new QActionGroup(this);
  // An exclusive group, so checking one type unchecks the others.
  types_->setExclusive(true);
  for (const PictureItem& item : kPictureItems) {
    QAction* action = typeMenu->addAction(QString::fromUtf8(item.caption));
    action->setObjectName(QString("Picture") + item.key);
    action->setData(QString::fromLatin1(item.key));
    action->setCheckable(true);
    types_->addAction(action);
    const std::string key = item.key;
    // Each action's lambda holds its own copy of its key.
    connect(action, &QAction::triggered, this, [this, key] { SetPictureType(key); });
  }
  types_->actions().first()->setChecked(true);
  connect(open, &QAction::triggered, this, &TPreviewPanel::OpenSnapshotFolder);
  connect(choose, &QAction::triggered, this, &TPreviewPanel::ChooseSnapshotFolder);
}

void TPreviewPanel::Select(const std::string& sourceFile, bool listBusy) {
  // The guard keeps this reset from reaching SeekBarUp as a seek.
  seekGuard_ = true;
  seekBar_->setValue(0);
  seekGuard_ = false;
  previewFile_ = sourceFile;
  // While the list is busy the file is only recorded; a later StartPreview opens it.
  if (!listBusy) StartPreview();
}

void TPreviewPanel::DetachEvents() {
  player_.SetOnPosition(nullptr);
  player_.SetOnState(nullptr);
  player_.SetOnHook(nullptr);
}

void TPreviewPanel::StartPreview() {
  DetachEvents();
  // The libraries are loaded once, on first need, from "LibAV" beside the executable.
  if (!player_.LibrariesLoaded() && !player_.LoadLibraries(executableDir_ + "/LibAV"))
    return;  // silently
  // Only a native X11 window can host the player (Qt on xcb); elsewhere the panel stays black.
  if (surface_->NativeHandle() == 0) return;
  // The player is paused before the open if it is not paused already.
  if (player_.State() != psPause) player_.Pause();
  OpenPaused();
}

bool TPreviewPanel::OpenPaused() {
  // The surface is shown before the open and hidden again on failure, which leaves the black panel
  // and sends the player's error to the log.
  surface_->show();
  if (player_.Open(previewFile_, surface_->NativeHandle(), true)) return true;
  surface_->hide();
  emit LogLine(QString::fromStdString(player_.LastError()));
  return false;
}

void TPreviewPanel::FileOpened(std::int64_t duration) {
  previewDuration_ = duration;
  seekGuard_ = true;
  // The tick interval is set before the maximum, all under the guard, so neither change seeks.
  seekBar_->setTickInterval(5);
  // One value per pixel: a bar of 313 pixels holds the positions 0 to 312, so its middle is
  // exactly half the file.
  seekBar_->setMaximum(seekBar_->width() - 1);
  seekBar_->setValue(0);
  seekGuard_ = false;
}

void TPreviewPanel::ClosePreview() {
  player_.Close(true);
  surface_->hide();
  panel_->update();
}

void TPreviewPanel::Image3Click() {
  player_.Resume();
  emit FocusList();
}

void TPreviewPanel::Image4Click() {
  player_.Pause();
  emit FocusList();
}

void TPreviewPanel::Image5Click() {
  // Does nothing unless a check is set and reports a selected row. Otherwise it reopens the same
  // file from its start, paused.
  if (!rowSelected_ || !rowSelected_()) return;
  player_.Close(true);
  OpenPaused();
}

void TPreviewPanel::Image14Click() {
  // ShowMute then swaps the button's picture to match the new state.
  player_.SetMute(!player_.Mute());
  ShowMute();
}

void TPreviewPanel::ShowMute() {
  sound_->SetPictures(
      PreviewButtonPictures(player_.Mute() ? PreviewGlyph::Muted : PreviewGlyph::Sound));
}

void TPreviewPanel::SeekBarUp() {
  player_.Pause();
  // The value is converted against the bar's maximum; after FileOpened, 156 of 312 is half the
  // duration. The result is kept for LastSeekTarget.
  lastSeekTarget_ = SeekBarTarget(previewDuration_, seekBar_->value(), seekBar_->maximum());
  player_.Seek(0, false, lastSeekTarget_);
  player_.Resume();
}

void TPreviewPanel::Image24Click() {
  // 0 by 0 without video, and with no file open.
  const TBitmap frame = player_.CurrentFrame();
  const imaging::TImageView view{frame.Width(), frame.Height(), frame.Stride(),
                                 frame.Height() > 0 ? frame.ScanLine(0) : nullptr};
  IniFile ini(settingsFile_);
  // The settings are read again on every snapshot, so changes made elsewhere apply.
  const SnapshotOutcome outcome = TakeSnapshot(ini, home_, previewFile_, view);
  // Re-syncs the menu with the stored type after the snapshot has used it, whatever the outcome.
  CheckStoredPictureType();
  switch (outcome.kind) {
    case SnapshotOutcome::Kind::NoPicture:
      return;
    case SnapshotOutcome::Kind::Failed:
      ReportSnapshotFailure(outcome.error);
      return;
    case SnapshotOutcome::Kind::Saved:
      camera_->Play();
      emit StatusText(QString::fromUtf8(kSnapshotSavedText));
      return;
  }
}

void TPreviewPanel::ReportSnapshotFailure(const std::string& reason) {
  // Mended: the failure reaches the user and the log; the picture stays in the player.
  const QString text = QString::fromUtf8("快照保存失败：") + QString::fromStdString(reason);
  emit StatusText(text);
  emit LogLine(text);
}

void TPreviewPanel::CheckStoredPictureType() {
  IniFile ini(settingsFile_);
  const QString key = QString::fromStdString(SnapshotPicture(ini));
  for (QAction* action : types_->actions()) {
    // If no item matches the stored key, the current check is left as it is.
    if (action->data().toString() == key) action->setChecked(true);
  }
}

void TPreviewPanel::Image26Down(const QPoint* at) {
  CheckStoredPictureType();
  // With no position the call only re-syncs the check and opens no menu.
  if (at != nullptr) menu_->popup(*at);
}

void TPreviewPanel::OpenSnapshotFolder() {
  IniFile ini(settingsFile_);
  const std::string folder = SnapshotFolder(ini, home_);
  // Nothing opens until SetDesktop has been called.
  if (desktop_ != nullptr) desktop_->OpenFolder(folder);
}

void TPreviewPanel::ChooseSnapshotFolder() {
  QFileDialog dialog(this, QString::fromUtf8("选择快照文件存放目录"));
  dialog.setObjectName("SnapshotFolderDialog");
  dialog.setFileMode(QFileDialog::Directory);
  // Qt's own dialog, showing folders only.
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // A cancel or an empty choice leaves the stored folder as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString chosen = QDir::cleanPath(dialog.selectedFiles().first());
  // A path that does not exist is never stored.
  if (!QDir(chosen).exists()) return;
  IniFile ini(settingsFile_);
  ini.WriteString(kSnapShotSection, kSnapShotDirKey, chosen.toStdString());
}

void TPreviewPanel::SetPictureType(const std::string& key) {
  IniFile ini(settingsFile_);
  ini.WriteString(kSnapShotSection, kSnapShotPictureKey, key);
  // Reading the key back makes the checked item match what the file now holds.
  CheckStoredPictureType();
}

}  // namespace qv::app
