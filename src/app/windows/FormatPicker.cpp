#include "app/windows/FormatPicker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/model/OutputCatalogue.h"
#include "app/windows/MessageBoxes.h"
#include "app/windows/OptionsDialog.h"
#include "app/windows/PickerIcons.h"
#include "app/windows/QtText.h"
#include "app/windows/SkinManager.h"
#include "runtime/FFmpegLoader.h"
#include "runtime/LibraryKinds.h"

namespace qv::app {

namespace {

// The modal run's code for "下一步": the picker hides and the options dialog runs.
constexpr int kNextCode = 100;
constexpr int kIndexRole = Qt::UserRole;

const OutputPage& Page(int tab) { return OutputPages()[static_cast<std::size_t>(tab)]; }

}  // namespace

TForm7::TForm7(ConversionSettings& settings, TForm8& options, TSkinManager& skins, QWidget* parent)
    : QDialog(parent), settings_(settings), options_(options), skins_(skins) {
  setObjectName(QStringLiteral("Form7"));
  setWindowTitle(QStringLiteral("选择转换格式"));
  setModal(true);
  BuildPages();

  // The lists are filled in this order, and the first items selected in this order, so that
  // the first page's selection comes last and sets the index.
  for (const int tab : {2, 1, 3, 0}) FillList(tab);
  for (const int tab : {2, 1, 0}) SelectFirstItem(tab);
}

void TForm7::BuildPages() {
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("kelPageControl1"));
  pages_->setAccessibleName(QStringLiteral("输出格式分类"));
  for (int tab = 0; tab < 4; ++tab) {
    const OutputPage& page = Page(tab);
    auto* sheet = new QWidget(pages_);
    sheet->setObjectName(ToQString(page.Control));
    auto* list = new QListWidget(sheet);
    list->setObjectName(ToQString(page.List));
    list->setAccessibleName(ToQString(page.Caption));
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(kPickerIconSize, kPickerIconSize));
    list->setGridSize(QSize(136, 128));
    list->setWordWrap(true);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSpacing(2);
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    lists_[static_cast<std::size_t>(tab)] = list;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(list);
    pages_->addTab(sheet, ToQString(page.Caption));
    connect(list, &QListWidget::itemSelectionChanged, this, [this, tab] { ListSelectItem(tab); });
  }
  connect(pages_, &QTabWidget::currentChanged, this, &TForm7::PageChanged);

  next_ = new QPushButton(QStringLiteral("下一步"), this);
  next_->setObjectName(QStringLiteral("kelButton1"));
  next_->setAccessibleName(QStringLiteral("下一步"));
  next_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  cancel_->setObjectName(QStringLiteral("kelButton2"));
  cancel_->setAccessibleName(QStringLiteral("取消"));
  connect(next_, &QPushButton::clicked, this, &TForm7::NextClick);
  connect(cancel_, &QPushButton::clicked, this, &TForm7::CancelClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(next_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);
  resize(872, 620);
}

void TForm7::FillList(int tab) {
  QListWidget* list = List(tab);
  for (const OutputType& type : OutputTypes()) {
    if (type.Tab != tab) continue;
    auto* item = new QListWidgetItem(PickerIcon(type), ToQString(type.Caption), list);
    item->setData(kIndexRole, type.Index);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    item->setToolTip(ToQString(type.Caption));
  }
}

void TForm7::SelectFirstItem(int tab) {
  QListWidget* list = List(tab);
  // The first item that can be picked: a type the libraries cannot write is skipped.
  for (int row = 0; row < list->count(); ++row) {
    if (list->item(row)->flags() & Qt::ItemIsEnabled) {
      list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      break;
    }
  }
  // Also when the item was selected already and the list raised no selection event.
  ListSelectItem(tab);
}

bool TForm7::HasSelection(int tab) const { return !List(tab)->selectedItems().isEmpty(); }

void TForm7::ListSelectItem(int tab) {
  QListWidget* list = List(tab);
  const auto selected = list->selectedItems();
  const int row = selected.isEmpty() ? -1 : list->row(selected.front());
  settings_.OutputTypeIndex = OutputTypeIndexAt(tab, row);
}

void TForm7::PageChanged(int tab) {
  if (tab >= 0 && tab < 4) SelectFirstItem(tab);
}

void TForm7::ListClick(int tab) {
  if (!HasSelection(tab)) ShowHint(this, QString::fromUtf8(kSelectTypeMessage));
}

void TForm7::ListDoubleClick(int tab) {
  if (HasSelection(tab)) {
    NextClick();
  } else {
    ShowHint(this, QString::fromUtf8(kSelectTypeMessage));
  }
}

void TForm7::NextClick() {
  // Going on needs a picked type: without one the options dialog would open empty.
  if (FindOutputType(settings_.OutputTypeIndex) == nullptr ||
      !HasSelection(pages_->currentIndex())) {
    ShowHint(this, QString::fromUtf8(kSelectTypeMessage));
    return;
  }
  done(kNextCode);
}

void TForm7::CancelClick() { reject(); }

void TForm7::reject() {
  // The title bar's close button and Escape count as "取消": the add is abandoned.
  pickResult_ = QString::fromLatin1(kPickResultCancelled);
  QDialog::reject();
}

int TForm7::exec() {
  for (;;) {
    const int code = QDialog::exec();
    if (code == kNextCode && options_.exec() != QDialog::Accepted) continue;
    // Closing the picker repaints the window below it.
    if (parentWidget() != nullptr) parentWidget()->update();
    if (code == kNextCode) {
      pickResult_ = QString::fromLatin1(kPickResultInUse);
      setResult(QDialog::Accepted);
      return QDialog::Accepted;
    }
    return code;
  }
}

void TForm7::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    pickResult_ = QString::fromLatin1(kPickResultInUse);
    skins_.ApplyStored();
    RefreshAvailability();
  }
  QDialog::showEvent(event);
}

void TForm7::RefreshAvailability() {
  // Until the media libraries are loaded nothing is known; the main window loads them first.
  if (availabilityKnown_ || !LibraryLoader().KindsLoaded(EncoderLibraries)) return;
  SetAvailability(OutputTypeAvailability());
}

void TForm7::SetAvailability(const std::vector<TypeAvailability>& availability) {
  availabilityKnown_ = true;
  for (int tab = 0; tab < 4; ++tab) {
    QListWidget* list = List(tab);
    const QSignalBlocker blocker(list);
    for (int row = 0; row < list->count(); ++row) {
      QListWidgetItem* item = list->item(row);
      const int index = item->data(kIndexRole).toInt();
      const OutputType* type = FindOutputType(index);
      bool available = true;
      QString reason;
      for (const auto& entry : availability) {
        if (entry.Index == index) {
          available = entry.Available;
          reason = QString::fromStdString(entry.Reason);
        }
      }
      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      QString tip = ToQString(type->Caption);
      if (!available) {
        flags = Qt::NoItemFlags;
        tip += QStringLiteral("\n当前安装的媒体库不能生成此格式：") + reason;
        item->setSelected(false);
      }
      item->setFlags(flags);
      item->setToolTip(tip);
    }
  }
  // A selection that fell on a type that cannot be made moves to the page's first usable item.
  const int tab = pages_->currentIndex();
  if (!HasSelection(tab)) SelectFirstItem(tab);
  ListSelectItem(tab);
}

int TForm7::TabOfList(const QObject* object) const {
  for (int tab = 0; tab < 4; ++tab) {
    if (object == List(tab) || object == List(tab)->viewport()) return tab;
  }
  return -1;
}

bool TForm7::eventFilter(QObject* watched, QEvent* event) {
  const int tab = TabOfList(watched);
  if (tab < 0) return QDialog::eventFilter(watched, event);
  if (watched == List(tab)) {
    // Enter on a list acts like a double click.
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        ListDoubleClick(tab);
        return true;
      }
    }
    return QDialog::eventFilter(watched, event);
  }
  // The selection follows the press; the release and double click look at it afterwards.
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress) {
    // A press beside every item leaves the list without a selection, whatever the style.
    const auto* press = static_cast<QMouseEvent*>(event);
    if (List(tab)->itemAt(press->position().toPoint()) == nullptr) List(tab)->clearSelection();
    return QDialog::eventFilter(watched, event);
  }
  if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
    return QDialog::eventFilter(watched, event);
  if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
    return QDialog::eventFilter(watched, event);
  if (type == QEvent::MouseButtonRelease) {
    ListClick(tab);
    return QDialog::eventFilter(watched, event);
  }
  ListDoubleClick(tab);
  return true;
}

}  // namespace qv::app
