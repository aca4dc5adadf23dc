/*
 * Tests TPageBrowser and LoadPage against TCannedServer, a local HTTP server that answers canned
 * paths and holds every other request open. The fixture installs the canned answers on two
 * servers, so the second can act as a different origin, and counts completions through
 * OnDocumentComplete. Parameterised suites cover pages that load, failures with their exact
 * messages, and the three ways to abandon a held navigation. The last test checks that refused
 * input leaves the browser idle with its default time limit.
 */
#include "platform/browser/page_browser.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/browser/browser_test_support.h"
#include "platform/browser/page_normaliser.h"
#include "platform/dataset/database_error.h"

namespace kura::platform {
namespace {

using browser_test::ProcessEventsUntil;

// "クエスト" in cp932 and in UTF-8.
constexpr std::string_view kTextCp932 = "\x83\x4e\x83\x47\x83\x58\x83\x67";
constexpr std::string_view kTextUtf8 = "\xe3\x82\xaf\xe3\x82\xa8\xe3\x82\xb9\xe3\x83\x88";

std::string Response(std::string_view statusLine, std::string_view contentType,
                     std::string_view body, std::string_view extraHeaders = {}) {
  // Content-Length is the body's byte count and Connection: close ends each exchange; extraHeaders
  // must bring their own CRLF.
  return "HTTP/1.1 " + std::string(statusLine) + "\r\nContent-Type: " + std::string(contentType) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + std::string(extraHeaders) +
         "Connection: close\r\n\r\n" + std::string(body);
}

std::string Redirect(std::string_view location) {
  // An empty body; the Location header carries the target, relative or absolute.
  return Response("302 Found", "text/html", "", "Location: " + std::string(location) + "\r\n");
}

// An HTTP server on 127.0.0.1 that answers each request with the raw response canned for its
// path and closes the connection. A request for any other path is held: never answered, its
// connection left open until the client closes it.
class TCannedServer {
 public:
  TCannedServer() {
    // No port is given, so the system picks a free one, which Url reads back.
    if (!server_.listen(QHostAddress::LocalHost)) {
      throw std::runtime_error("no port for the test server");
    }
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Accept(); });
  }

  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + std::string(path);
  }
  void Answer(const std::string& path, std::string response) {
    responses_[path] = std::move(response);
  }

  bool Holds() const { return held_ != nullptr; }
  bool HeldConnectionClosed() const { return heldClosed_; }
  // Called when a request is held.
  std::function<void()> OnHeld;

 private:
  void Accept() {
    QTcpSocket* socket = server_.nextPendingConnection();  // a child of the server
    // Shared with the lambda so the request accumulates over several readyRead calls until the
    // blank line ending the headers arrives.
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
      request->append(socket->readAll());
      if (request->contains("\r\n\r\n")) {
        // Element 1 of the space-split request is the path, e.g. "GET /utf8.htm HTTP/1.1" gives
        // "/utf8.htm"; value(1) gives an empty array when it is absent.
        Respond(socket, request->split(' ').value(1).toStdString());
      }
    });
  }

  void Respond(QTcpSocket* socket, const std::string& path) {
    if (const auto canned = responses_.find(path); canned != responses_.end()) {
      // Sends the whole canned response, then closes once it has been written.
      socket->write(canned->second.data(), static_cast<qint64>(canned->second.size()));
      socket->disconnectFromHost();
      return;
    }
    // Only the latest held socket is remembered.
    held_ = socket;
    // This flag is what the abandon tests wait for, to see the browser close its side.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { heldClosed_ = true; });
    if (OnHeld) {
      OnHeld();
    }
  }

  QTcpServer server_;
  std::map<std::string, std::string> responses_;
  QTcpSocket* held_ = nullptr;
  bool heldClosed_ = false;
};

// A URL of 127.0.0.1 where nothing listens.
std::string RefusingUrl() {
  // The probe listens only inside this function; its port closes when the probe is destroyed on
  // return, so nothing listens there afterwards.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return "http://127.0.0.1:" + std::to_string(probe.serverPort()) + "/page.htm";
}

const std::string kCp932Page = "<html><head><meta charset=Shift_JIS></head><body><p>" +
                               std::string(kTextCp932) + "</p></body></html>";
const std::string kCp932Text =
    "<HEAD><META charset=Shift_JIS></HEAD><BODY><P>" + std::string(kTextCp932) + "</P></BODY>";
const std::string kUtf8Page = "<p>" + std::string(kTextUtf8) + "</p>";
// The UTF-8 page must come back in cp932 with the same characters as kCp932Text's paragraph, and
// with an implied HEAD.
const std::string kUtf8Text = "<HEAD></HEAD><BODY><P>" + std::string(kTextCp932) + "</P></BODY>";

// The canned pages of every case, on one origin and another, and a browser that counts its
// completions.
class PageBrowserTest : public ::testing::Test {
 public:
  PageBrowserTest() {
    // No answer is canned for /held.htm, so the server holds requests for it.
    server_.Answer("/cp932.htm", Response("200 OK", "text/html", kCp932Page));
    server_.Answer("/utf8.htm", Response("200 OK", "text/html; charset=UTF-8", kUtf8Page));
    server_.Answer("/quoted.htm", Response("200 OK", "text/html;Charset=\"utf-8\"", kUtf8Page));
    server_.Answer("/moved.htm", Redirect("/utf8.htm"));
    // Points at the second server, whose different port makes it a different origin.
    server_.Answer("/away.htm", Redirect(otherOrigin_.Url("/cp932.htm")));
    otherOrigin_.Answer("/cp932.htm", Response("200 OK", "text/html", kCp932Page));
    server_.Answer("/missing.htm", Response("404 Not Found", "text/html", "<p>gone</p>"));
    // 4096 bytes, above the 1024-byte limit the failure tests set.
    server_.Answer("/large.htm", Response("200 OK", "text/html", std::string(4096, 'x')));
    browser_->OnDocumentComplete = [this] { ++completions_; };
  }

  TCannedServer server_;
  TCannedServer otherOrigin_;
  // Held by pointer so the DestroyBrowser case can delete it in the middle of a test.
  std::unique_ptr<TPageBrowser> browser_ = std::make_unique<TPageBrowser>();
  int completions_ = 0;
};

struct TPageCase {
  const char* name;
  const char* path;
  const std::string* expected;
};

class PageBrowserPageTest : public PageBrowserTest,
                            public ::testing::WithParamInterface<TPageCase> {};

TEST_P(PageBrowserPageTest, GivesTheCp932DocumentText) {
  EXPECT_EQ(LoadPage(*browser_, server_.Url(GetParam().path)), *GetParam().expected);
  EXPECT_EQ(browser_->State(), TPageBrowser::TState::complete);
  // Exactly one completion, even for the redirect, which completes only for its final page.
  EXPECT_EQ(completions_, 1);
}

const TPageCase kPageCases[] = {
    {"Cp932DeclaredByMeta", "/cp932.htm", &kCp932Text},
    {"Utf8DeclaredByHeader", "/utf8.htm", &kUtf8Text},
    {"QuotedHeaderCharset", "/quoted.htm", &kUtf8Text},
    {"RedirectWithinTheOrigin", "/moved.htm", &kUtf8Text},
};

INSTANTIATE_TEST_SUITE_P(Pages, PageBrowserPageTest, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TFailureCase {
  const char* name;
  const char* path;  // on the canned server; null for a port where nothing listens
  const char* reason;
};

class PageBrowserFailureTest : public PageBrowserTest,
                               public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(PageBrowserFailureTest, NamesTheUrlAndTheReason) {
  browser_->SetTimeout(std::chrono::milliseconds(200));
  browser_->SetMaxPageBytes(1024);
  // A null path selects the port where nothing listens.
  const std::string url = GetParam().path ? server_.Url(GetParam().path) : RefusingUrl();
  try {
    LoadPage(*browser_, url);
    ADD_FAILURE() << "no error for " << url;
  } catch (const EPageError& error) {
    EXPECT_EQ(error.what(), url + ": " + GetParam().reason);
  }
  EXPECT_EQ(browser_->State(), TPageBrowser::TState::failed);
  EXPECT_EQ(browser_->ErrorText(), GetParam().reason);
  // Failures never fire OnDocumentComplete.
  EXPECT_EQ(completions_, 0);
}

const TFailureCase kFailureCases[] = {
    {"NotFound", "/missing.htm", "HTTP 404 Not Found"},
    {"RedirectToAnotherOrigin", "/away.htm", "HTTP 302 Found"},
    {"ConnectionRefused", nullptr, "Connection refused"},
    {"NoAnswer", "/held.htm", "no answer within 200 ms"},
    {"TooLarge", "/large.htm", "page larger than 1024 bytes"},
};

INSTANTIATE_TEST_SUITE_P(Failures, PageBrowserFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stopped from inside the wait, once the request is on the wire.
TEST_F(PageBrowserTest, StopDuringLoadPageAborts) {
  // Stop runs from inside LoadPage's event loop, once the server is holding the request.
  server_.OnHeld = [this] { browser_->Stop(); };
  EXPECT_THROW(LoadPage(*browser_, server_.Url("/held.htm")), EAbort);
  EXPECT_EQ(browser_->State(), TPageBrowser::TState::stopped);
}

// Abandoning a navigation closes its connection, and its completion never fires.
struct TAbandonCase {
  const char* name;
  void (*abandon)(PageBrowserTest& test);
  int completions;
};

class PageBrowserAbandonTest : public PageBrowserTest,
                               public ::testing::WithParamInterface<TAbandonCase> {};

TEST_P(PageBrowserAbandonTest, ClosesTheConnection) {
  browser_->Navigate(server_.Url("/held.htm"));
  // Waits until the request is held, so there is an open connection to abandon.
  ASSERT_TRUE(ProcessEventsUntil([this] { return server_.Holds(); }));
  GetParam().abandon(*this);
  // Each way of abandoning must close the held connection.
  EXPECT_TRUE(ProcessEventsUntil([this] { return server_.HeldConnectionClosed(); }));
  EXPECT_EQ(completions_, GetParam().completions);
}

const TAbandonCase kAbandonCases[] = {
    {"Stop",
     [](PageBrowserTest& test) {
       test.browser_->Stop();
       EXPECT_EQ(test.browser_->State(), TPageBrowser::TState::stopped);
     },
     0},
    {"NavigateElsewhere",
     [](PageBrowserTest& test) {
       // Navigating elsewhere completes once, for the new page; the held request adds nothing.
       EXPECT_EQ(LoadPage(*test.browser_, test.server_.Url("/utf8.htm")), kUtf8Text);
     },
     1},
    {"DestroyBrowser", [](PageBrowserTest& test) { test.browser_.reset(); }, 0},
};

INSTANTIATE_TEST_SUITE_P(Abandon, PageBrowserAbandonTest, ::testing::ValuesIn(kAbandonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageBrowserTest, RefusesBadInputAndChangesNothing) {
  // Each is refused: not http, no host, no scheme, or a space in the host under strict parsing.
  for (const char* url : {"https://127.0.0.1/page.htm", "file:///etc/passwd", "ftp://127.0.0.1/x",
                          "http://", "/lanthor/quest/page.htm", "http://exa mple/"}) {
    EXPECT_THROW(browser_->Navigate(url), EPageError) << url;
  }
  // Zero is out of range and must leave the 30 s default, checked below, unchanged.
  EXPECT_THROW(browser_->SetTimeout(std::chrono::milliseconds(0)), std::invalid_argument);
  EXPECT_EQ(browser_->State(), TPageBrowser::TState::idle);
  EXPECT_EQ(browser_->Timeout(), std::chrono::seconds(30));
}

}  // namespace
}  // namespace kura::platform
