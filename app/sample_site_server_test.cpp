/*
 * Tests TSampleSiteServer over the sample site. Each quest page must load through the page browser
 * exactly as its own bytes normalised locally. Raw request lines check the status for files,
 * folders, paths that climb above the root, encoded traversal, an escaped NUL and a POST. Symbolic
 * links must resolve under the root before they are served, and a root that is not a folder must
 * make construction throw. Raw requests go through RawAnswerHead, which writes the request line
 * unchanged over a socket so that dot segments and escapes reach the server exactly as written.
 */
#include "app/sample_site_server.h"

#include <fstream>

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/c_file.h"
#include "engine/storage/files/storage_test_support.h"
#include "platform/browser/browser_test_support.h"
#include "platform/browser/page_browser.h"
#include "platform/browser/page_normaliser.h"

namespace questlist {
namespace {

namespace fs = std::filesystem;
using kura::browser_test::ProcessEventsUntil;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The root every test but the symlink one serves, fixed at build time through KURA_SOURCE_DIR; its
// parent holds the CMakeLists.txt that the escape cases and the outward links aim at.
const fs::path kSite = fs::path(KURA_SOURCE_DIR) / "samples" / "site";

// The status line and headers of the answer to `requestLine`, sent as written so that no
// client tidies its path.
std::string RawAnswerHead(const TSampleSiteServer& server, const std::string& requestLine) {
  QTcpSocket socket;
  QByteArray answer;
  // Bytes may arrive over several readyRead signals, so each one appends and the end of the head
  // can span reads.
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
  // Only the port is taken from the server's address URL; the socket always connects to the local
  // host.
  socket.connectToHost(QHostAddress::LocalHost,
                       static_cast<quint16>(QUrl(QString::fromStdString(server.Address())).port()));
  // HTTP/1.1 requires a Host header, and the empty line after it ends the request.
  socket.write(QByteArray::fromStdString(requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  // Connecting, writing and reading all need the event loop to run; it stops at the first empty
  // line, so the loop never waits for a body.
  ProcessEventsUntil([&] { return answer.contains("\r\n\r\n"); });
  // Keeps the last header's CRLF but drops the empty line: when "\r\n\r\n" starts at byte 58,
  // left(60) keeps bytes 0 to 59.
  return answer.left(answer.indexOf("\r\n\r\n") + 2).toStdString();
}

// Reads every file in the quest folder both through the server and straight from disk, so the
// server must hand each page over unaltered; counting the pages means an emptied folder fails
// instead of passing with no checks.
TEST(SampleSiteServer, ServesEveryQuestPageAsTheBrowserReadsIt) {
  const TSampleSiteServer server(kSite);
  kura::platform::TPageBrowser browser;
  int pages = 0;
  for (const auto& entry : fs::directory_iterator(kSite / "lanthor" / "quest")) {
    const std::string path = "/lanthor/quest/" + entry.path().filename().string();
    EXPECT_EQ(kura::platform::LoadPage(browser, server.Address() + path),
              kura::platform::NormalisePage(ReadFileBytes(entry.path())))
        << path;
    ++pages;
  }
  EXPECT_EQ(pages, 11);
}

// One raw request line and the start its answer must have; `name` becomes the suffix of the test's
// name.
struct TRequestCase {
  const char* name;
  const char* requestLine;
  const char* expected;  // the status line and, for a file, the type header
};

// Each parameterised case builds its own server on the sample site.
class SampleSiteRequestTest : public ::testing::TestWithParam<TRequestCase> {
 protected:
  const TSampleSiteServer server_{kSite};
};

// Only the start of the head is compared, so the reason phrase and any headers after a 404 or 405
// status may be anything.
TEST_P(SampleSiteRequestTest, GivesTheStatus) {
  EXPECT_THAT(RawAnswerHead(server_, GetParam().requestLine), StartsWith(GetParam().expected));
}

// Every path that would leave the root names a file that exists there (samples/CMakeLists.txt).
constexpr const char* kPageHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
// The 200 cases also pin text/html as the first header. Each escape case names a file that does
// exist outside the root, so a 404 means the path was refused, not merely absent. The encoded
// cases mix upper- and lower-case hex digits.
const TRequestCase kRequestCases[] = {
    {"Page", "GET /lanthor/quest/questkaien_l.htm", kPageHead},
    {"HeadOfPage", "HEAD /lanthor/quest/questkaien_l.htm", kPageHead},
    {"MissingFile", "GET /lanthor/quest/questkaixx_l.htm", "HTTP/1.1 404 "},
    {"Folder", "GET /lanthor/quest", "HTTP/1.1 404 "},
    {"Root", "GET /", "HTTP/1.1 404 "},
    {"DotDot", "GET /../CMakeLists.txt", "HTTP/1.1 404 "},
    {"DotDotBelowAFolder", "GET /lanthor/../../CMakeLists.txt", "HTTP/1.1 404 "},
    {"EncodedDotDot", "GET /%2e%2e/CMakeLists.txt", "HTTP/1.1 404 "},
    {"EncodedSlashes", "GET /lanthor/%2E%2E%2f%2e%2e%2FCMakeLists.txt", "HTTP/1.1 404 "},
    {"NulByte", "GET /lanthor/quest/questkaien_l.htm%00.png", "HTTP/1.1 404 "},
    {"Post", "POST /lanthor/quest/questkaien_l.htm", "HTTP/1.1 405 "},
};

INSTANTIATE_TEST_SUITE_P(Requests, SampleSiteRequestTest, ::testing::ValuesIn(kRequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a root in a temporary folder holding a link to a file inside it, a link to a file outside
// it, and a link to the folder above it; only the first may be served.
TEST(SampleSiteServer, FollowsSymbolicLinksOnlyWithinTheRoot) {
  const kura::storage_test::TTempDirectory root;
  const fs::path folder = root.Path();
  std::ofstream(folder / "page.htm") << "<p>x</p>";
  fs::create_symlink(folder / "page.htm", folder / "inside.htm");
  fs::create_symlink(kSite.parent_path() / "CMakeLists.txt", folder / "outside.txt");
  fs::create_directory_symlink(kSite.parent_path(), folder / "up");
  const TSampleSiteServer server(folder);

  EXPECT_THAT(RawAnswerHead(server, "GET /inside.htm"), StartsWith("HTTP/1.1 200 "));
  EXPECT_THAT(RawAnswerHead(server, "GET /outside.txt"), StartsWith("HTTP/1.1 404 "));
  // The requested path stays under the root as written; only resolving the folder link leaves it.
  EXPECT_THAT(RawAnswerHead(server, "GET /up/CMakeLists.txt"), StartsWith("HTTP/1.1 404 "));
}

// A missing path and a regular file must both make the constructor throw std::runtime_error naming
// the path; if construction returns, the case fails.
TEST(SampleSiteServer, RefusesARootThatIsNoFolder) {
  for (const fs::path& root :
       {kSite / "no-such-folder", kSite / "lanthor" / "quest" / "questkaien_l.htm"}) {
    try {
      const TSampleSiteServer server(root);
      ADD_FAILURE() << "served " << root;
    } catch (const std::runtime_error& error) {
      EXPECT_THAT(error.what(), HasSubstr(root.string()));
    }
  }
}

}  // namespace
}  // namespace questlist
