#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/browser/page_normaliser.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace kura::platform {

// Fetches pages over plain HTTP with QNetworkAccessManager and keeps the last document's
// text. Needs a QCoreApplication; events are delivered while the caller processes events.
class TPageBrowser {
 public:
  enum class TState { idle, loading, complete, failed, stopped };

  // An idle browser with the default time limit of 30 s.
  TPageBrowser();
  // Abandons a running navigation; its reply is released, its completion never fires.
  ~TPageBrowser();
  TPageBrowser(const TPageBrowser&) = delete;
  TPageBrowser& operator=(const TPageBrowser&) = delete;

  // The time one navigation may take, from Navigate to the last byte of the page.
  std::chrono::milliseconds Timeout() const noexcept;
  // Applies from the next Navigate on. Requires a positive limit.
  void SetTimeout(std::chrono::milliseconds timeout);
  // The largest page body taken (initially kMaxPageBytes, what NormalisePage reads): a
  // larger one fails the navigation as soon as it is announced or received, so that an
  // endless answer cannot fill the memory. Applies from the next Navigate on.
  std::size_t MaxPageBytes() const noexcept { return maxPageBytes_; }
  void SetMaxPageBytes(std::size_t bytes) noexcept { maxPageBytes_ = bytes; }

  // Starts fetching `url` ("http://host[:port]/path"), abandoning a navigation still running
  // (its completion never fires). Throws EPageError for a URL that is not plain http, and then
  // changes nothing.
  void Navigate(const std::string& url);
  // Abandons the running navigation, if any: the state becomes stopped.
  void Stop();

  // Where the last navigation stands.
  TState State() const noexcept;
  // The innerHTML (cp932) of the last completed page; empty before the first.
  const std::string& DocumentText() const noexcept;
  // Why the last navigation failed (UTF-8), e.g. "HTTP 404 Not Found", "no answer within
  // 30 s", Qt's network error text; empty unless the state is failed.
  const std::string& ErrorText() const noexcept;

  // Called once when a navigation completes, after DocumentText is set; not for failures.
  // Runs inside Qt's event delivery, so it must not throw; it may navigate again.
  std::function<void()> OnDocumentComplete;

 private:
  // Abandons a reply: disconnected first, so neither its abort nor its deletion reaches us.
  struct TReplyRelease {
    void operator()(QNetworkReply* reply) const;
  };
  using TReplyPtr = std::unique_ptr<QNetworkReply, TReplyRelease>;

  void Finished();
  void Fail(std::string reason);

  // Declared first so that it goes last: it deletes the replies still waiting for deleteLater.
  std::unique_ptr<QNetworkAccessManager> manager_;
  std::unique_ptr<QTimer> timer_;
  TReplyPtr reply_;
  std::chrono::milliseconds timeout_{std::chrono::seconds(30)};
  std::size_t maxPageBytes_ = kMaxPageBytes;
  TState state_ = TState::idle;
  std::string documentText_;
  std::string errorText_;
};

// Navigates to `url` and processes events (waiting for them, neither spinning nor sleeping)
// until the navigation ends; returns DocumentText(). Throws EPageError("<url>: <reason>") when
// the URL is not plain http or the navigation failed, timed out or answered with an HTTP status
// other than 2xx, and EAbort when Stop() was called during the wait.
std::string LoadPage(TPageBrowser& browser, const std::string& url);

}  // namespace kura::platform
