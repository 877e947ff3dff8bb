/*
 * Builds the "选项设置" dialog from ten combo lists, three filter check boxes, a clip-range group and
 * OK/Cancel, all driven by one state_ value. User edits write into state_ through signal handlers.
 * Render and RenderClip copy state_ back into the widgets with their signals blocked, so rendering
 * never re-enters those handlers. Each show made by code reloads state_ from the shared settings,
 * probes the last chosen file's duration with a private TEncorix and renders. OK hands state_ to
 * ConfirmOptionsDialog and closes the dialog only when the result is accepted.
 */
#include "app/windows/OptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QUrl>
#include <QVBoxLayout>

#include "app/model/OptionMapping.h"
#include "app/windows/MessageBoxes.h"
#include "app/windows/QtText.h"
#include "app/windows/SkinManager.h"
#include "component/Encorix.h"

namespace qv::app {

namespace {

// Ties a DialogList value to its combo's object name and label text.
struct ListControl {
  DialogList List;
  const char* Name;
  const char* Label;
};

// The ten lists in DialogList order.
constexpr ListControl kListControls[] = {
    {DialogList::VideoEncoder, "kelComboBox1", "视频编码器："},
    {DialogList::VideoBitrate, "kelComboBox2", "视频比特率："},
    {DialogList::FrameSize, "kelComboBox3", "视频分辨率："},
    {DialogList::FrameRate, "kelComboBox4", "视频帧率："},
    {DialogList::AudioEncoder, "kelComboBox5", "音频编码器："},
    {DialogList::AudioBitrate, "kelComboBox6", "音频比特率："},
    {DialogList::SampleRate, "kelComboBox7", "音频采样率："},
    {DialogList::Aspect, "kelComboBox8", "视频缩放模式："},
    {DialogList::Volume, "kelComboBox9", "音量调节："},
    {DialogList::Channels, "kelComboBox10", "声道设置："},
};

// The captions are in the order HFlip, VFlip, Negate, matched by index in BuildControls and
// Render.
constexpr const char* kFilterCaptions[] = {"视频图像水平翻转", "视频图像垂直翻转",
                                           "视频显示底片效果"};
// Each clip row uses all three units; box i takes unit i % 3.
constexpr const char* kClipUnits[] = {"时", "分", "秒"};

QString Caption(const char* text) { return QString::fromUtf8(text); }

// The accessible name of a labelled control: its label without the closing colon.
QString NameOf(const char* label) {
  QString name = Caption(label);
  // Only a full-width colon is chopped: "视频编码器：" becomes "视频编码器".
  if (name.endsWith(u'：')) name.chop(1);
  return name;
}

}  // namespace

TForm8::TForm8(ConversionSettings& settings, TSkinManager& skins, std::string libraryFolder,
               QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      skins_(skins),
      libraryFolder_(std::move(libraryFolder)) {
  setObjectName(QStringLiteral("Form8"));
  setWindowTitle(QStringLiteral("选项设置"));
  setModal(true);
  BuildControls();
  Render();
}

TForm8::~TForm8() = default;

void TForm8::BuildControls() {
  auto* form = new QVBoxLayout(this);

  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(Caption(text), this);
    l->setBuddy(buddy);
    return l;
  };

  for (const ListControl& control : kListControls) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(Caption(control.Name));
    combo->setAccessibleName(NameOf(control.Label));
    combo->setMaxVisibleItems(30);
    combo->setMinimumWidth(240);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    const DialogList list = control.List;
    // A change of video encoder goes through VideoEncoderChanged, which also rebuilds two
    // dependent lists. Every other list only stores the selected row.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, list](int row) {
      if (list == DialogList::VideoEncoder) {
        VideoEncoderChanged(row);
      } else {
        ListChanged(list, row);
      }
    });
    // Both lists_ and the labelOf lookup into kListControls use ListSlot, so the table must stay
    // in DialogList order.
    lists_[ListSlot(list)] = combo;
  }
  auto combo = [this](DialogList list) { return lists_[ListSlot(list)]; };
  auto labelOf = [&](DialogList list) {
    return label(kListControls[ListSlot(list)].Label, combo(list));
  };

  // Source and "预览视频".
  source_ = new QLineEdit(this);
  source_->setObjectName(QStringLiteral("kelEdit1"));
  source_->setReadOnly(true);
  source_->setAccessibleName(QStringLiteral("视频源"));
  preview_ = new QPushButton(QStringLiteral("预览视频"), this);
  preview_->setObjectName(QStringLiteral("kelButton3"));
  preview_->setAccessibleName(QStringLiteral("预览视频"));
  preview_->setAutoDefault(false);
  connect(preview_, &QPushButton::clicked, this, &TForm8::PreviewClick);
  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(label("视频源：", source_));
  sourceRow->addWidget(source_, 1);
  sourceRow->addWidget(preview_);
  form->addLayout(sourceRow);

  // Video.
  auto* videoTop = new QGridLayout;
  videoTop->addWidget(labelOf(DialogList::VideoEncoder), 0, 0);
  videoTop->addWidget(combo(DialogList::VideoEncoder), 0, 1);
  videoTop->setColumnStretch(2, 1);
  form->addLayout(videoTop);

  auto* videoGroup = new QGroupBox(QStringLiteral("视频编码详细设置"), this);
  videoGroup->setObjectName(QStringLiteral("VideoGroup"));
  auto* video = new QGridLayout(videoGroup);
  video->addWidget(labelOf(DialogList::VideoBitrate), 0, 0);
  video->addWidget(combo(DialogList::VideoBitrate), 0, 1);
  video->addWidget(labelOf(DialogList::FrameSize), 0, 2);
  video->addWidget(combo(DialogList::FrameSize), 0, 3);
  video->addWidget(labelOf(DialogList::FrameRate), 1, 0);
  video->addWidget(combo(DialogList::FrameRate), 1, 1);
  auto* filterRow = new QHBoxLayout;
  // Object names start at "kelCheckBox2" (i = 0), because "kelCheckBox1" is the clip check box.
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    auto* box = new QCheckBox(Caption(kFilterCaptions[i]), this);
    box->setObjectName(QStringLiteral("kelCheckBox%1").arg(i + 2));
    box->setAccessibleName(Caption(kFilterCaptions[i]));
    connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
      // Maps a box index to its state field: 0 is HFlip, 1 is VFlip and 2 is Negate.
      bool* field[] = {&state_.HFlip, &state_.VFlip, &state_.Negate};
      *field[i] = on;
    });
    filters_[i] = box;
    filterRow->addWidget(box);
  }
  filterRow->addStretch(1);
  auto* filterLabel = new QLabel(QStringLiteral("视频滤镜："), this);
  filterLabel->setBuddy(filters_[0]);
  video->addWidget(filterLabel, 2, 0);
  video->addLayout(filterRow, 2, 1, 1, 3);
  form->addWidget(videoGroup);

  // Audio.
  auto* audioTop = new QGridLayout;
  audioTop->addWidget(labelOf(DialogList::AudioEncoder), 0, 0);
  audioTop->addWidget(combo(DialogList::AudioEncoder), 0, 1);
  audioTop->setColumnStretch(2, 1);
  form->addLayout(audioTop);

  auto* audioGroup = new QGroupBox(QStringLiteral("音频编码详细设置"), this);
  audioGroup->setObjectName(QStringLiteral("AudioGroup"));
  auto* audio = new QGridLayout(audioGroup);
  audio->addWidget(labelOf(DialogList::AudioBitrate), 0, 0);
  audio->addWidget(combo(DialogList::AudioBitrate), 0, 1);
  audio->addWidget(labelOf(DialogList::SampleRate), 0, 2);
  audio->addWidget(combo(DialogList::SampleRate), 0, 3);
  audio->addWidget(labelOf(DialogList::Channels), 1, 0);
  audio->addWidget(combo(DialogList::Channels), 1, 1);
  form->addWidget(audioGroup);

  auto* other = new QGridLayout;
  other->addWidget(labelOf(DialogList::Aspect), 0, 0);
  other->addWidget(combo(DialogList::Aspect), 0, 1);
  other->addWidget(labelOf(DialogList::Volume), 0, 2);
  other->addWidget(combo(DialogList::Volume), 0, 3);
  form->addLayout(other);

  // Clip range.
  auto* clipGroup = new QGroupBox(QStringLiteral("分割截取视频"), this);
  clipGroup->setObjectName(QStringLiteral("ClipGroup"));
  auto* clip = new QGridLayout(clipGroup);
  clip_ = new QCheckBox(QStringLiteral("允许截取视频"), this);
  clip_->setObjectName(QStringLiteral("kelCheckBox1"));
  clip_->setAccessibleName(QStringLiteral("允许截取视频"));
  connect(clip_, &QCheckBox::clicked, this, &TForm8::ClipCheckClick);
  clip->addWidget(clip_, 0, 0, 1, 7);
  // The pattern also accepts an empty string, so a box can be cleared. Being static, it is built
  // only once.
  static const QRegularExpression digits(QStringLiteral("[0-9]*"));
  // Boxes 0 to 2 hold the start hours, minutes and seconds, and boxes 3 to 5 the stop values.
  // Their object names start at "kelEdit2" because "kelEdit1" is the source box.
  for (std::size_t i = 0; i < clipBoxes_.size(); ++i) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("kelEdit%1").arg(i + 2));
    const char* row = i < 3 ? "转换起始时间" : "转换停止时间";
    box->setAccessibleName(Caption(row) + Caption(kClipUnits[i % 3]));
    box->setValidator(new QRegularExpressionValidator(digits, box));
    box->setMaximumWidth(48);
    box->setAlignment(Qt::AlignCenter);
    // The event filter lets eventFilter answer a refused key with a hint; the validator alone
    // would drop the key without a word.
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this,
            [this, i](const QString& text) { state_.ClipBoxes[i] = text.toStdString(); });
    clipBoxes_[i] = box;
  }
  for (int row = 0; row < 2; ++row) {
    clip->addWidget(label(row == 0 ? "转换起始时间：" : "转换停止时间：",
                          clipBoxes_[static_cast<std::size_t>(row * 3)]),
                    row + 1, 0);
    for (int unit = 0; unit < 3; ++unit) {
      // Labels sit in column 0, boxes in columns 1, 3 and 5, and units right after each box.
      // Example: stop minutes (index 4) goes to grid row 2, column 3, with its unit in column 4.
      clip->addWidget(clipBoxes_[static_cast<std::size_t>(row * 3 + unit)], row + 1, 1 + unit * 2);
      clip->addWidget(new QLabel(Caption(kClipUnits[unit]), this), row + 1, 2 + unit * 2);
    }
  }
  // Stretching column 7 keeps the clip controls packed to the left; the check box spans columns 0
  // to 6.
  clip->setColumnStretch(7, 1);
  form->addWidget(clipGroup);

  // "确定", "取消".
  ok_ = new QPushButton(QStringLiteral("确定"), this);
  ok_->setObjectName(QStringLiteral("kelButton1"));
  ok_->setAccessibleName(QStringLiteral("确定"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  cancel_->setObjectName(QStringLiteral("kelButton2"));
  cancel_->setAccessibleName(QStringLiteral("取消"));
  // The preview and Cancel buttons are not auto-default, so Enter reaches OK.
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, &TForm8::OkClick);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  form->addLayout(buttons);
}

// Sets the clip check's checked and enabled flags in state_ and redraws only the clip group.
void TForm8::SetCutOption(bool checked, bool enabled) {
  SetClipChecked(state_, checked);
  state_.ClipCheckEnabled = enabled;
  RenderClip();
}

void TForm8::showEvent(QShowEvent* event) {
  // Only shows made by code rerun the sequence. A spontaneous show from the window system keeps
  // the user's unsaved edits.
  if (!event->spontaneous()) ShowSequence();
  QDialog::showEvent(event);
}

// The order matters: skin first, then state_ from the settings, then the duration probe that
// updates state_, and finally Render, so the widgets show the probed result.
void TForm8::ShowSequence() {
  skins_.ApplyStored();
  ShowOptionsDialog(state_, settings_);
  ProbeDuration();
  Render();
}

// The engine is created lazily and its libraries are loaded only until a load succeeds. All tasks
// are cleared after the duration is read. With no chosen file, a library failure or a negative
// task id, ApplyDurationProbe receives an empty value.
void TForm8::ProbeDuration() {
  std::optional<std::int64_t> durationUs;
  if (!lastChosenFile_.empty()) {
    if (!encorix_) encorix_ = std::make_unique<TEncorix>();
    if (encorix_->LibrariesLoaded() || encorix_->LoadLibraries(libraryFolder_)) {
      TInputOptions input = DurationProbeInput(lastChosenFile_);
      const int task = encorix_->AddTask(lastChosenFile_, &input);
      if (task >= 0) durationUs = encorix_->InputDuration(task, 0);
      encorix_->ClearTasks();
    }
  }
  ApplyDurationProbe(state_, durationUs);
}

void TForm8::Render() {
  source_->setText(QString::fromStdString(state_.SourceBox));
  for (const ListControl& control : kListControls) RenderList(control.List);
  const bool filters[] = {state_.HFlip, state_.VFlip, state_.Negate};
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    // Blocking toggled keeps the lambda from writing the same values back into state_.
    const QSignalBlocker blocker(filters_[i]);
    filters_[i]->setChecked(filters[i]);
    filters_[i]->setEnabled(state_.FiltersEnabled);
  }
  RenderClip();
}

void TForm8::RenderList(DialogList list) {
  QComboBox* combo = lists_[ListSlot(list)];
  const ComboState& state = state_.List(list);
  const QSignalBlocker blocker(combo);
  // Without the block, clear would emit currentIndexChanged(-1) and each refill would emit again,
  // overwriting state.Selected with intermediate indices.
  combo->clear();
  for (const std::string& item : state.Items) combo->addItem(QString::fromStdString(item));
  combo->setCurrentIndex(state.Selected);
  combo->setEnabled(state.Enabled);
}

void TForm8::RenderClip() {
  {
    const QSignalBlocker blocker(clip_);
    clip_->setChecked(state_.ClipChecked);
    clip_->setEnabled(state_.ClipCheckEnabled);
  }
  for (std::size_t i = 0; i < clipBoxes_.size(); ++i) {
    const QSignalBlocker blocker(clipBoxes_[i]);
    clipBoxes_[i]->setText(QString::fromStdString(state_.ClipBoxes[i]));
    // The boxes follow ClipBoxesEnabled(), so checking or unchecking clip_ changes them on the
    // next RenderClip.
    clipBoxes_[i]->setEnabled(state_.ClipBoxesEnabled());
  }
}

void TForm8::ListChanged(DialogList list, int row) { state_.List(list).Selected = row; }

// The encoder change is applied to state_ using the settings' output type index. Only the bit rate
// and frame size lists are then redrawn.
void TForm8::VideoEncoderChanged(int row) {
  ChangeVideoEncoder(state_, settings_.OutputTypeIndex, row);
  RenderList(DialogList::VideoBitrate);
  RenderList(DialogList::FrameSize);
}

// Connected to clicked rather than toggled, so it fires on user clicks and not on RenderClip's
// setChecked.
void TForm8::ClipCheckClick(bool checked) {
  SetClipChecked(state_, checked);
  RenderClip();
}

// When ConfirmOptionsDialog refuses, its message is shown and the dialog stays open with its
// current values.
void TForm8::OkClick() {
  const ConfirmResult result = ConfirmOptionsDialog(state_, settings_);
  RenderClip();  // empty boxes now read "00"
  if (!result.Accepted) {
    ShowHint(this, QString::fromStdString(result.Message));
    return;
  }
  accept();
}

void TForm8::PreviewClick() {
  // Left to the desktop: the program associated with the file's type plays it.
  const QString file = source_->text();
  // An empty source box does nothing.
  if (!file.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// Only key presses in clip boxes are checked, and only the first code point of the typed text
// counts. Control characters below 0x20, DEL and accepted keys pass through to the box. Any other
// key, such as "a", shows kDigitsOnlyMessage and is consumed, so the box never receives it.
bool TForm8::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    for (QLineEdit* box : clipBoxes_) {
      if (watched != box) continue;
      const QString text = static_cast<QKeyEvent*>(event)->text();
      // Keys that type nothing (arrows, Tab, Delete ...) keep their usual meaning.
      if (text.isEmpty()) break;
      const char32_t key = text.toUcs4().value(0);
      if (key < 0x20 || key == 0x7f || IsClipBoxKeyAccepted(key)) break;
      ShowHint(this, ToQString(kDigitsOnlyMessage));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace qv::app
