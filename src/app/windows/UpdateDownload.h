// Fetches one small file over http or https into a local file, with a time limit and a size
// limit. The local file is replaced only when the whole download succeeded.
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

namespace qv::app {

class TUpdateDownload : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kSizeLimit = 64 * 1024;
  static constexpr int kTimeLimitMs = 15000;

  using Done = std::function<void(bool ok, const QString& reason)>;

  explicit TUpdateDownload(QObject* parent = nullptr);
  ~TUpdateDownload() override;

  // Starts the download; `done` is called once, on this thread, when it ends. An address that
  // is not http or https fails at once. False when a download is already running.
  bool Start(const QUrl& url, const QString& file, Done done);
  bool Running() const { return reply_ != nullptr; }
  // The limit for the whole download (tests shorten it); a server that keeps sending a byte
  // now and then is cut off as well as one that goes silent.
  void SetTimeLimit(int ms) { timeLimitMs_ = ms; }

 private:
  void ReadSome();
  void Finish();
  void End(bool ok, const QString& reason);

  QNetworkAccessManager network_;
  QPointer<QNetworkReply> reply_;
  std::unique_ptr<QSaveFile> file_;
  Done done_;
  QString failure_;  // set when we aborted the reply ourselves
  QTimer deadline_;
  int timeLimitMs_ = kTimeLimitMs;
};

}  // namespace qv::app
