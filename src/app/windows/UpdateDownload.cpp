/*
 * Runs one request at a time. Start opens a QSaveFile and sends a GET with a transfer timeout plus
 * the whole-download deadline_. ReadSome appends each chunk and checks kSizeLimit. Finish, on the
 * reply's finished signal, picks the failure reason, commits the file on success and calls End,
 * which calls the stored callback once. failure_ records why the class aborted the reply itself,
 * so the error from that abort does not replace it. Failures found inside Start are posted to the
 * event loop, so done always runs after Start has returned.
 */
#include "app/windows/UpdateDownload.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace qv::app {

TUpdateDownload::TUpdateDownload(QObject* parent) : QObject(parent) {
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    // Does nothing once the reply is gone or a failure is already set, so a size failure keeps its
    // own reason.
    if (!reply_ || !failure_.isEmpty()) return;
    failure_ = QStringLiteral("no whole answer within %1 ms").arg(timeLimitMs_);
    reply_->abort();  // emits finished
  });
}

TUpdateDownload::~TUpdateDownload() {
  if (reply_) {
    // Disconnecting first keeps the abort's finished signal away from Finish during destruction,
    // so done_ is never called from here.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
}

bool TUpdateDownload::Start(const QUrl& url, const QString& file, Done done) {
  // reply_ is a QPointer; it is cleared in Finish and also when the reply object is deleted.
  if (reply_) return false;
  done_ = std::move(done);
  failure_.clear();
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    // Reported from the event loop, like every other end.
    QTimer::singleShot(0, this, [this, url] {
      End(false, QStringLiteral("not an http or https address: ") + url.toString());
    });
    return true;
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
  // download leaves any older file untouched.
  file_ = std::make_unique<QSaveFile>(file);
  if (!file_->open(QIODevice::WriteOnly)) {
    const QString reason = file_->errorString();
    QTimer::singleShot(0, this, [this, reason] { End(false, reason); });
    return true;
  }
  QNetworkRequest request(url);
  // The transfer timeout fires when no data arrives for that long; deadline_ bounds the total
  // time, so a slow trickle is also cut off.
  request.setTransferTimeout(timeLimitMs_);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  reply_ = network_.get(request);
  // Buffering one byte more than the limit is enough for ReadSome to notice a body that is too
  // large without holding more of it.
  reply_->setReadBufferSize(kSizeLimit + 1);
  connect(reply_, &QNetworkReply::readyRead, this, &TUpdateDownload::ReadSome);
  connect(reply_, &QNetworkReply::finished, this, &TUpdateDownload::Finish);
  deadline_.start(timeLimitMs_);
  return true;
}

void TUpdateDownload::ReadSome() {
  if (!reply_ || !failure_.isEmpty()) return;
  const QByteArray chunk = reply_->readAll();
  // For example, 60 KiB already written plus a 5 KiB chunk passes 65536 bytes, so the reply is
  // aborted and that chunk is not written.
  if (file_->size() + chunk.size() > kSizeLimit) {
    failure_ = QStringLiteral("the file is larger than %1 bytes").arg(kSizeLimit);
    reply_->abort();  // emits finished
    return;
  }
  if (file_->write(chunk) != chunk.size()) {
    failure_ = file_->errorString();
    reply_->abort();
  }
}

void TUpdateDownload::Finish() {
  QNetworkReply* reply = reply_;
  if (!reply) return;
  deadline_.stop();
  // Drains any bytes still buffered when finished arrives before the last readyRead has been
  // handled.
  if (failure_.isEmpty() && reply->error() == QNetworkReply::NoError) ReadSome();
  QString reason = failure_;
  // Reasons are chosen in order: the class's own failure, then a network error, then a status
  // other than 200 (a 404 page with no network error still fails), then a commit error.
  if (reason.isEmpty() && reply->error() != QNetworkReply::NoError) reason = reply->errorString();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reason.isEmpty() && status != 200) reason = QStringLiteral("HTTP status %1").arg(status);
  // reply_ is cleared before End, so Running() is already false inside the callback and the
  // callback can start another download.
  reply_ = nullptr;
  reply->deleteLater();
  if (reason.isEmpty() && !file_->commit()) reason = file_->errorString();
  End(reason.isEmpty(), reason);
}

void TUpdateDownload::End(bool ok, const QString& reason) {
  // cancelWriting throws away the temporary file; file_ is null when Start failed before opening
  // it.
  if (file_ && !ok) file_->cancelWriting();
  file_.reset();
  // done_ is moved out and cleared before the call, so each callback runs once, even if it starts
  // a new download that sets done_ again.
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) done(ok, reason);
}

}  // namespace qv::app
