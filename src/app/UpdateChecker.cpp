/*
 * Asks the product's web site for version.txt at most once per run and once per week, and offers
 * the download page when the number there is above the running version. Check tests the owner's
 * callbacks and the stored week, sends one GET through a QNetworkAccessManager, and stores the
 * week straight away. Finished reads at most 33 bytes of the reply and hands them to
 * Event_PageReceived. That method needs status 200 and a body that ParseVersion accepts before it
 * asks the user. Done is emitted once the reply is handled, unless the checker was destroyed
 * meanwhile.
 */
#include "app/UpdateChecker.h"

#include "app/App.h"
#include "helpers/DialogStuff.h"
#include "helpers/WenlosHandyStuffQt.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {

// A version number is a handful of bytes; anything longer is not one.
constexpr qint64 kMaxBody = 32;

}  // namespace

UpdateChecker::UpdateChecker(QObject* parent)
    : QObject(parent), Today([] { return QDate::currentDate(); }), net_(new QNetworkAccessManager(this)) {}

QUrl UpdateChecker::Address() {
  App* app = App::Instance();
  // Without an application there is no address; the empty QUrl is invalid, so AllowedAddress
  // rejects it and no request goes out.
  if (app == nullptr) return QUrl();
  return QUrl(app->ProductSite + app->ProductWebDirectory() + QStringLiteral("/version.txt"));
}

bool UpdateChecker::AllowedAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  if (url.scheme() != QLatin1String("http")) return false;
  if (url.host() == QLatin1String("localhost")) return true;
  // QHostAddress built from a host name is null, so any name other than "localhost" fails here and
  // is never resolved.
  const QHostAddress host(url.host());
  return !host.isNull() && host.isLoopback();
}

void UpdateChecker::Check() {
  // Checked is set before the week test, so a second call in this run returns at once even when
  // the week matched. It stays false while checking is off, so a later call after the user
  // switches checking on can still go ahead.
  if (!CheckingIsEnabled || !CheckingIsEnabled() || Checked) return;
  Checked = true;
  // Only the week number is compared with the stored one.
  const int32_t week = Today().weekNumber();
  const int32_t stored = GetPrefCheckedWeek ? GetPrefCheckedWeek() : 0;
  if (stored == week) return;

  const QUrl url = Address();
  if (AllowedAddress(url)) {
    QNetworkRequest request(url);
    request.setTransferTimeout(Timeout);
    // This policy refuses a redirect from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply_ = net_->get(request);
    QNetworkReply* reply = reply_;
    // The transfer is aborted as soon as more than 32 bytes are buffered; the aborted reply still
    // finishes with an error, so Finished runs and the body is dropped.
    connect(reply, &QNetworkReply::readyRead, this, [reply] {
      if (reply->bytesAvailable() > kMaxBody) reply->abort();
    });
    // Capturing reply, not reading reply_, ties each handler to its own request.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Finished(reply); });
  }
  // Stored at once: a start later in the same week asks nothing, whether or not this one got an answer.
  if (SetPrefCheckedWeek) SetPrefCheckedWeek(week);
}

void UpdateChecker::Finished(QNetworkReply* reply) {
  // The reply is only deleted after control returns to the event loop, so it can still be read
  // below.
  reply->deleteLater();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool ok = reply->error() == QNetworkReply::NoError;
  // Reading one byte past the limit lets ParseVersion see that a body is too long and reject it.
  const QByteArray body = reply->read(kMaxBody + 1);
  // The question is modal: the window that owns the checker may close while it is up.
  const QPointer<UpdateChecker> self(this);
  // A network error, including the abort for an over-long body, skips the question but still emits
  // Done.
  if (ok) Event_PageReceived(status, body);
  if (self) emit Done();
}

bool UpdateChecker::ParseVersion(const QByteArray& body, double* version, QByteArray* text) {
  if (body.size() > kMaxBody) return false;
  const QByteArray trimmed = body.trimmed();
  // Accepts "2", "2.", "2.5" and ".5"; rejects "2.5.1", "-2", "1e3" and an empty body.
  static const QRegularExpression plain(QStringLiteral("^(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
  // fromLatin1 maps each byte to one character, so any non-ASCII byte simply fails the pattern.
  const QString s = QString::fromLatin1(trimmed);
  if (!plain.match(s).hasMatch()) return false;
  *version = VersionNumber(s);
  *text = trimmed;
  return true;
}

void UpdateChecker::Event_PageReceived(int status, const QByteArray& content) {
  if (status != 200) return;
  double version = 0;
  QByteArray text;
  if (!ParseVersion(content, &version, &text)) return;
  App* app = App::Instance();
  // Only a version strictly above the running one leads to the question; an equal one stays
  // silent.
  if (app == nullptr || !(app->ProductVersion() < version)) return;
  const QString question = QStringLiteral("A new version (") + QString::fromLatin1(text) +
                           QStringLiteral(") is available! Would you like to download it? If so, the ") +
                           app->ProductName() + QStringLiteral(" website page will be opened for you.");
  // The question shows the trimmed text exactly as the site sent it.
  if (DialogStuff::AskYesNo(ToString(question))) app->ProductDownload();
}
