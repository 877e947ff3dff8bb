/*
 * Shows a probed media file's facts as labelled values in three groups of a fixed-size modal
 * dialog, and the full report in a second dialog on request. The constructor builds one value
 * label for each row-table entry and stores it in values_ under its object name. Each show fills
 * those labels from the texts most recently given to SetTexts. ShowMediaInformation checks that
 * the path is a regular file, probes it through ProbeMedia, cuts the texts from the result and
 * runs the dialog. Probe exceptions are caught, so a file the probe cannot read still opens the
 * dialog.
 */
#include "app/windows/MediaInfoDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "app/windows/QtText.h"
#include "app/windows/SkinManager.h"
#include "probe/AVProbe.h"

namespace qv::app {
namespace {

// The name is both the value label's object name and its key in values_, and FormShow looks labels
// up by it.
struct Row {
  const char* caption;
  const char* name;  // object name of the value label
};

// Each table gives the order of the rows in its group. Names ending in "LineValue" get word wrap.
constexpr Row kFileRows[] = {
    {"文件名：", "FileNameValue"},      {"文件格式：", "FormatNameValue"},
    {"播放时长：", "DurationValue"},    {"文件大小：", "FileSizeValue"},
    {"比特率：", "BitRateValue"},       {"文件格式全名：", "FormatLongNameValue"},
    {"文件扩展名：", "ExtensionValue"},
};
constexpr Row kVideoRows[] = {
    {"视频分辨率：", "ResolutionValue"},
    {"视频帧率：", "FrameRateValue"},
    {"视频比特率：", "VideoBitRateValue"},
    {"视频流信息：", "VideoLineValue"},
};
constexpr Row kAudioRows[] = {
    {"音频采样率：", "SampleRateValue"},
    {"音频声道：", "ChannelsValue"},
    {"音频比特率：", "AudioBitRateValue"},
    {"音频流信息：", "AudioLineValue"},
};

// The report's lines end with CR LF; a label shows them as plain line breaks.
QString LabelText(const std::string& text) {
  QString s = ToQString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // trimmed also drops a trailing line break left by the report.
  return s.trimmed();
}

}  // namespace

TForm9::TForm9(TSkinManager& skins, QWidget* parent) : QDialog(parent), skins_(skins) {
  setObjectName(QStringLiteral("Form9"));
  setWindowTitle(QStringLiteral("视频信息提示"));
  setModal(true);
  setFixedSize(650, 455);

  // Fifteen rows in the design's 650 x 455: tight spacing, and only the stream lines wrap.
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(2);
  layout->setContentsMargins(8, 4, 8, 6);
  // Builds a group box with one caption/value row for each table entry. The Ignored horizontal
  // size policy lets a long value leave the fixed dialog's width unchanged.
  auto group = [&](const char* title, const char* name, const auto& rows) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    box->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(8, 0, 8, 2);
    int r = 0;
    for (const Row& row : rows) {
      auto* caption = new QLabel(QString::fromUtf8(row.caption), box);
      auto* value = new QLabel(box);
      value->setObjectName(QString::fromLatin1(row.name));
      value->setAccessibleName(QString::fromUtf8(row.caption));
      value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      // "VideoLineValue" ends with "LineValue" and wraps; "FileNameValue" does not, so it stays on
      // one line.
      value->setWordWrap(QByteArray(row.name).endsWith("LineValue"));
      value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      grid->addWidget(caption, r, 0, Qt::AlignTop);
      grid->addWidget(value, r, 1);
      // A duplicate name would replace the earlier label in the map.
      values_[row.name] = value;
      ++r;
    }
    grid->setColumnStretch(1, 1);
    layout->addWidget(box);
  };
  group("文件格式信息", "FileGroup", kFileRows);
  group("视频格式信息", "VideoGroup", kVideoRows);
  group("音频格式信息", "AudioGroup", kAudioRows);

  auto* buttons = new QHBoxLayout;
  details_ = new QPushButton(QStringLiteral("显示详细信息"), this);
  details_->setAccessibleName(QStringLiteral("显示详细信息"));
  details_->setObjectName(QStringLiteral("btnDetails"));
  ok_ = new QPushButton(QStringLiteral("确定"), this);
  ok_->setAccessibleName(QStringLiteral("确定"));
  ok_->setObjectName(QStringLiteral("btnOk"));
  // As the default button, OK is pressed by Enter.
  ok_->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(details_);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);
  connect(details_, &QPushButton::clicked, this, &TForm9::DetailsClick);
  connect(ok_, &QPushButton::clicked, this, &TForm9::accept);
}

// FormShow runs before the base class handler, so the labels are refilled on every show from
// whatever SetTexts stored last.
void TForm9::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TForm9::FormShow() {
  skins_.ApplyStored();
  // Some values are composed: resolution joins width and height with "*" (1280 and 720 give
  // "1280*720"), and both bit rates get "  kbps" appended.
  const MediaInfoTexts& t = texts_;
  auto set = [this](const char* name, const std::string& text) {
    // values_.at throws std::out_of_range for a name the constructor did not create, so these
    // names must match the row tables.
    values_.at(name)->setText(LabelText(text));
  };
  set("FileNameValue", t.baseName);
  set("FormatNameValue", t.formatName);
  set("DurationValue", t.duration);
  set("FileSizeValue", t.fileSize);
  set("BitRateValue", t.bitRate);
  set("FormatLongNameValue", t.formatLongName);
  set("ExtensionValue", t.extension);
  set("ResolutionValue", t.width + "*" + t.height);
  set("FrameRateValue", t.frameRate);
  set("VideoBitRateValue", t.videoKbps + "  kbps");
  set("VideoLineValue", StreamLineLabel(t.videoLine, "Video:"));
  set("SampleRateValue", t.sampleRate);
  set("ChannelsValue", ChannelsLabel(t.channels));
  set("AudioBitRateValue", t.audioKbps + "  kbps");
  set("AudioLineValue", StreamLineLabel(t.audioLine, "Audio:"));
}

// The dialog lives on the stack. Its children are parented to it and go with it when the method
// returns.
void TForm9::DetailsClick() {
  // The whole report, in a box whose text scrolls and can be selected and copied.
  QDialog box(this);
  box.setObjectName(QStringLiteral("ReportBox"));
  box.setWindowTitle(QStringLiteral("详细信息"));
  box.resize(640, 420);
  auto* layout = new QVBoxLayout(&box);
  auto* text = new QPlainTextEdit(&box);
  text->setObjectName(QStringLiteral("ReportText"));
  text->setAccessibleName(QStringLiteral("详细信息"));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  QString report = ToQString(texts_.report);
  // Line endings are converted as in LabelText, but the report is not trimmed.
  report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text->setPlainText(report);
  layout->addWidget(text);
  auto* ok = new QPushButton(QStringLiteral("确定"), &box);
  ok->setAccessibleName(QStringLiteral("确定"));
  ok->setObjectName(QStringLiteral("btnReportOk"));
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  box.exec();
}

// The steps run in order, so an exception keeps the fields already filled and leaves the rest at
// their defaults.
MediaProbeResult ProbeMedia(TCustomAVProbe& probe, const std::string& path) {
  MediaProbeResult result;
  try {
    probe.LoadFile(path);  // a failure leaves the probe's values unknown, as the dialog shows
    result.report = probe.FileInfoText();
    result.fileName = probe.FileName();
    result.formatName = probe.FormatName();
    result.formatLongName = probe.FormatLongName();
    // The stream facts are written into result.audio and result.video, each requested with stream
    // index -1.
    probe.GetAudioStreamInfo(-1, result.audio);
    probe.GetVideoStreamInfo(-1, result.video);
  } catch (const std::exception&) {
    // Media libraries not loaded: the dialog shows unknown values, like an unreadable file.
  }
  return result;
}

bool ShowMediaInformation(TForm9& dialog, TCustomAVProbe& probe, const std::string& path) {
  // The error_code overload makes a filesystem error count as not a regular file instead of
  // throwing. An empty path or a directory returns false before any probing.
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::path(path), ec))
    return false;
  // SetTexts comes before exec so that the show's FormShow sees the new texts.
  dialog.SetTexts(CutMediaInfo(ProbeMedia(probe, path)));
  dialog.exec();
  return true;
}

}  // namespace qv::app
