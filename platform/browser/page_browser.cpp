/*
 * Implements TPageBrowser, which runs one navigation at a time, each a Qt GET whose reply is held
 * in reply_. A navigation ends by Finished on the reply's finished signal, by Fail from the size
 * check or the single-shot timer, or by Stop. Each of these clears reply_ and stops the timer
 * before setting state_, so a late signal cannot reach a released reply. LoadPage turns this
 * event-driven flow into a blocking call by processing events while the state is loading.
 */
#include "platform/browser/page_browser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include "platform/browser/page_normaliser.h"
#include "platform/dataset/database_error.h"

namespace kura::platform {
namespace {

// The charset parameter of a Content-Type header value, empty without one.
std::string HeaderCharset(const QByteArray& contentType) {
  // Parameters follow the first ';', so part 0, the media type, is skipped; the name matches in
  // any case and quotes around the value are kept, e.g. "text/html; charset=UTF-8" gives "UTF-8".
  const QList<QByteArray> parts = contentType.split(';');
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const qsizetype equals = parts[i].indexOf('=');
    if (equals >= 0 &&
        parts[i].left(equals).trimmed().compare("charset", Qt::CaseInsensitive) == 0) {
      return parts[i].mid(equals + 1).trimmed().toStdString();
    }
  }
  return {};
}

// "30 s" for whole seconds, else "200 ms".
std::string DurationText(std::chrono::milliseconds duration) {
  const auto count = duration.count();
  // e.g. 30000 gives "30 s", 200 gives "200 ms".
  return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

}  // namespace

void TPageBrowser::TReplyRelease::operator()(QNetworkReply* reply) const {
  // Our handlers are connected with the reply as context; abort() would emit finished.
  QObject::disconnect(reply, nullptr, reply, nullptr);
  // Aborting closes the connection, so an abandoned request does not stay open on the server.
  reply->abort();
  // Not deleted at once: this may run inside the reply's own finished signal.
  reply->deleteLater();
}

TPageBrowser::TPageBrowser()
    : manager_(std::make_unique<QNetworkAccessManager>()), timer_(std::make_unique<QTimer>()) {
  // Redirects are followed only within the origin; a cross-origin one reaches Finished as its 3xx
  // status and fails there.
  manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
  timer_->setSingleShot(true);
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
    Fail("no answer within " + DurationText(timer_->intervalAsDuration()));
  });
}

TPageBrowser::~TPageBrowser() = default;

std::chrono::milliseconds TPageBrowser::Timeout() const noexcept { return timeout_; }

void TPageBrowser::SetTimeout(std::chrono::milliseconds timeout) {
  // QTimer takes an int interval in milliseconds, hence the INT_MAX bound.
  if (timeout.count() <= 0 || timeout.count() > INT_MAX) {
    throw std::invalid_argument("page time limit of " + std::to_string(timeout.count()) +
                                " ms is out of range (1 ms to " + std::to_string(INT_MAX) + " ms)");
  }
  timeout_ = timeout;
}

void TPageBrowser::Navigate(const std::string& url) {
  const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
  if (!target.isValid() || target.scheme() != QLatin1String("http") || target.host().isEmpty()) {
    throw EPageError(url + ": not a plain http URL");
  }
  // The old reply is released before the new one is made, so it is disconnected and cannot call
  // Finished for the new navigation.
  reply_.reset();
  errorText_.clear();
  state_ = TState::loading;
  reply_.reset(manager_->get(QNetworkRequest(target)));
  QObject::connect(reply_.get(), &QNetworkReply::finished, reply_.get(), [this] { Finished(); });
  QObject::connect(reply_.get(), &QNetworkReply::downloadProgress, reply_.get(),
                   [this, limit = maxPageBytes_](qint64 received, qint64 total) {
                     if (static_cast<std::uint64_t>(std::max(received, total)) > limit) {
                       Fail("page larger than " + std::to_string(limit) + " bytes");
                     }
                   });
  timer_->start(timeout_);
}

void TPageBrowser::Stop() {
  reply_.reset();
  timer_->stop();
  errorText_.clear();
  state_ = TState::stopped;
}

TPageBrowser::TState TPageBrowser::State() const noexcept { return state_; }

const std::string& TPageBrowser::DocumentText() const noexcept { return documentText_; }

const std::string& TPageBrowser::ErrorText() const noexcept { return errorText_; }

void TPageBrowser::Finished() {
  timer_->stop();
  // Moved out first so reply_ is empty for any Fail below and for a navigation started by
  // OnDocumentComplete; the local releases the reply on return.
  const TReplyPtr reply = std::move(reply_);
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // The HTTP status is checked before Qt's error, so the message names the status and its reason
  // phrase.
  if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
    const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return Fail("HTTP " + std::to_string(status.toInt()) +
                (phrase.isEmpty() ? "" : " " + phrase.toStdString()));
  }
  if (reply->error() != QNetworkReply::NoError) {
    return Fail(reply->errorString().toStdString());
  }
  const QByteArray body = reply->readAll();
  try {
    documentText_ = NormalisePage(std::string_view(body.constData(), body.size()),
                                  HeaderCharset(reply->rawHeader("Content-Type")));
  } catch (const EPageError& error) {
    return Fail(error.what());
  }
  // Set before the callback, which may navigate again and move the state back to loading.
  state_ = TState::complete;
  if (OnDocumentComplete) {
    OnDocumentComplete();
  }
}

void TPageBrowser::Fail(std::string reason) {
  reply_.reset();
  timer_->stop();
  errorText_ = std::move(reason);
  state_ = TState::failed;
}

std::string LoadPage(TPageBrowser& browser, const std::string& url) {
  browser.Navigate(url);
  // WaitForMoreEvents blocks until something arrives; the navigation's timer guarantees a wake-up.
  while (browser.State() == TPageBrowser::TState::loading) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  if (browser.State() == TPageBrowser::TState::stopped) {
    throw EAbort();
  }
  if (browser.State() == TPageBrowser::TState::failed) {
    throw EPageError(url + ": " + browser.ErrorText());
  }
  return browser.DocumentText();
}

}  // namespace kura::platform
