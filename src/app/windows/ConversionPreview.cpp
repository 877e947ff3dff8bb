#include "app/windows/ConversionPreview.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <atomic>

#include "app/windows/QtText.h"
#include "probe/MediaText.h"
#include "runtime/MainThread.h"

namespace qv::app {
namespace {

// What the engine holds: a job's handle on its window. The form lives on the main thread; the
// handle may be dropped on the job's thread, so the form is deleted through the event loop.
class TQtPreviewWindow final : public IPreviewWindow {
 public:
  ~TQtPreviewWindow() override {
    // deleteLater may be called from any thread; no message handler of ours outlives the form.
    if (form_ != nullptr) form_->deleteLater();
  }

  bool Show(const TBitmap& bitmap, int /*frameNumber*/, std::int64_t pts) override {
    if (closed_.load()) return false;
    bool open = true;
    // The job waits until the picture is on the screen, as a preview should pace it; the main
    // thread keeps serving such calls while it waits for workers, so this cannot dead-lock.
    RunInMainThread([&] {
      if (form_ == nullptr) form_ = new TPreviewForm;  // freed in the destructor
      open = form_->PaintFrame(bitmap, pts);
    });
    if (!open) closed_.store(true);
    return open;
  }

 private:
  TPreviewForm* form_ = nullptr;  // touched on the main thread only, and by the destructor
  std::atomic<bool> closed_{false};
};

}  // namespace

TPreviewForm::TPreviewForm()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("PreviewForm"));
  setAccessibleName(QStringLiteral("转换预览"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::SizeAllCursor);
}

bool TPreviewForm::PaintFrame(const TBitmap& bitmap, std::int64_t ptsUs) {
  if (closed_) return false;
  // A deep copy: the engine's bitmap is valid during the call only.
  picture_ = QImage(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                    QImage::Format_BGR888)
                 .copy();
  if (!isVisible()) {
    setFixedSize(bitmap.Width(), bitmap.Height());  // fixed from the first picture on
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
    show();
  }
  setWindowTitle(ToQString(DurationText(ptsUs)));
  update();
  return true;
}

void TPreviewForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(QPoint(0, 0), picture_);  // at the corner, unscaled, like the first one
}

void TPreviewForm::closeEvent(QCloseEvent* event) {
  closed_ = true;
  event->accept();
}

// The window is dragged by any point of its picture: through the window manager when it can
// move windows, by hand otherwise.
void TPreviewForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TPreviewForm::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void TPreviewForm::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

TPreviewWindowFactory QtPreviewWindowFactory() {
  return [](TCustomFFmpeg*) -> std::shared_ptr<IPreviewWindow> {
    return std::make_shared<TQtPreviewWindow>();
  };
}

}  // namespace qv::app
