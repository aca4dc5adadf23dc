#include "app/sample_site_server.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/c_file.h"
#include "app/sample_site_folder.h"

namespace questlist {
namespace fs = std::filesystem;
namespace {

using TStatus = QHttpServerResponder::StatusCode;

// Pages carry no charset parameter: they declare their own, as the quest site's pages do.
constexpr std::pair<std::string_view, std::string_view> kContentTypes[] = {
    {".htm", "text/html"}, {".html", "text/html"}, {".css", "text/css"},
    {".js", "text/javascript"}, {".png", "image/png"}, {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
};

// The extension is lower-cased first, so "PAGE.HTM" gives ".htm" and text/html. Any extension not
// in the table gives application/octet-stream.
QByteArray ContentType(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [known, type] : kContentTypes) {
    if (extension == known) {
      return QByteArray(type.data(), static_cast<qsizetype>(type.size()));
    }
  }
  return "application/octet-stream";
}

fs::path CanonicalFolder(const fs::path& root) {
  std::error_code error;
  // The error_code overload makes a missing or unreadable root reach the runtime_error below,
  // which names it, instead of a filesystem_error.
  if (!fs::is_directory(root, error)) {
    throw std::runtime_error("sample site " + root.string() + " is not a folder");
  }
  // Resolving symbolic links here lets FileUnder compare the root against fully resolved file
  // paths.
  return fs::canonical(root);
}

// The regular file that the decoded URL path names under `root`, or nothing when it names
// none or resolves (through "..", or a symbolic link) to a place outside `root`.
std::optional<fs::path> FileUnder(const fs::path& root, const std::string& urlPath) {
  if (urlPath.find('\0') != std::string::npos) {
    return std::nullopt;  // the file system would see only the part before it
  }
  std::error_code error;
  // relative_path drops the leading "/", because joining an absolute path would replace `root`
  // entirely. weakly_canonical then resolves ".." and symbolic links in the part that exists.
  const fs::path file = fs::weakly_canonical(root / fs::path(urlPath).relative_path(), error);
  if (error) {
    return std::nullopt;
  }
  // Compares the paths element by element: "/../x" resolves outside the root, so a root element is
  // left unmatched and the result is nothing. A plain string prefix test would also accept a
  // sibling such as "site2".
  const auto inside = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (inside.first != root.end() || !fs::is_regular_file(file, error)) {
    return std::nullopt;
  }
  return file;
}

// Nothing when the file cannot be read: the answer is then 404.
std::optional<QByteArray> ReadFile(const fs::path& file) {
  try {
    // A file that vanishes or cannot be read between the check and the read then answers 404
    // rather than failing the request.
    return QByteArray::fromStdString(ReadFileBytes(file));
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

}  // namespace

TSampleSiteServer::TSampleSiteServer(fs::path root)
    : root_(CanonicalFolder(root)), server_(std::make_unique<QHttpServer>()) {
  // No routes are added, so every request ends up in this handler and goes through Answer.
  server_->setMissingHandler(
      [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        Answer(request, std::move(responder));
      });
  // Port 0 asks the system for any free port; listen returns 0 when it cannot listen.
  const quint16 port = server_->listen(QHostAddress::LocalHost, 0);
  if (port == 0) {
    throw std::runtime_error("no port on 127.0.0.1 to serve the sample site " + root_.string());
  }
  address_ = "http://127.0.0.1:" + std::to_string(port);
}

TSampleSiteServer::~TSampleSiteServer() = default;

const std::string& TSampleSiteServer::Address() const noexcept { return address_; }

void TSampleSiteServer::Answer(const QHttpServerRequest& request,
                               QHttpServerResponder&& responder) const {
  const bool head = request.method() == QHttpServerRequest::Method::Head;
  // Any method other than GET and HEAD gets 405 with the allowed methods.
  if (!head && request.method() != QHttpServerRequest::Method::Get) {
    responder.write({{"Allow", "GET, HEAD"}}, TStatus::MethodNotAllowed);
    return;
  }
  const std::optional<fs::path> file =
      FileUnder(root_, request.url().path(QUrl::FullyDecoded).toStdString());
  const std::optional<QByteArray> bytes = file ? ReadFile(*file) : std::nullopt;
  // A path outside the root, a missing file, a folder and an unreadable file all get the same 404.
  if (!bytes) {
    responder.write(TStatus::NotFound);
    return;
  }
  if (!head) {
    responder.write(*bytes, ContentType(*file));
    return;
  }
  // The headers GET would send, without the body.
  responder.writeStatusLine(TStatus::Ok);
  responder.writeHeader("Content-Type", ContentType(*file));
  responder.writeHeader("Content-Length", QByteArray::number(bytes->size()));
  responder.writeBody(QByteArray());
}

std::string SiteOrSample(const std::string& site, std::unique_ptr<TSampleSiteServer>& server) {
  if (!site.empty()) return site;
  // The caller owns the server, and it must stay alive as long as the returned address is fetched
  // from.
  server = std::make_unique<TSampleSiteServer>(SampleSiteFolder());
  return server->Address();
}

}  // namespace questlist
