#pragma once
// The weekly version check: asks the maker's web site once a week, when the user allows it, whether a newer
// version exists, and offers the download page when one does. It keeps nothing itself: its owner answers
// whether checking is on and which week was checked last, and stores the week of a new check.

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

class UpdateChecker : public QObject {
  Q_OBJECT

 public:
  explicit UpdateChecker(QObject* parent = nullptr);

  // True once Check has found checking switched on in this run.
  bool Checked = false;

  // The owner's answers; without them checking is off and the stored week is 0.
  std::function<bool()> CheckingIsEnabled;
  std::function<int32_t()> GetPrefCheckedWeek;
  std::function<void(int32_t)> SetPrefCheckedWeek;

  // Today's date (the clock's by default).
  std::function<QDate()> Today;
  // How long the request may take before it is given up, in milliseconds.
  int Timeout = 20000;

  // Starts the check: at most once a run, and only in a week other than the stored one.
  void Check();

  // The address asked: the product's folder on the maker's web site, then "version.txt".
  static QUrl Address();
  // Only HTTPS goes out; plain HTTP only to this machine itself.
  static bool AllowedAddress(const QUrl& url);
  // The version in a reply body: digits with at most one dot, white space around it allowed; false for
  // anything else. Read the same in every locale.
  static bool ParseVersion(const QByteArray& body, double* version, QByteArray* text);

  // A reply has arrived: acts only on status 200 with a plain version number above the running one.
  void Event_PageReceived(int status, const QByteArray& content);

 signals:
  // The request ended, whatever its outcome (not raised when no request was sent).
  void Done();

 private:
  void Finished(QNetworkReply* reply);

  QNetworkAccessManager* net_;
  QPointer<QNetworkReply> reply_;
};
