#pragma once

#include <filesystem>
#include <memory>
#include <string>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace questlist {

// Serves the files of a folder over HTTP on 127.0.0.1 at a free port while it lives. Needs a
// QCoreApplication; requests are answered while the owner processes events.
class TSampleSiteServer {
 public:
  // Listens at once. Throws std::runtime_error naming the folder when `root` is not a folder,
  // or when no port can be opened.
  explicit TSampleSiteServer(std::filesystem::path root);
  // Stops listening and closes every connection.
  ~TSampleSiteServer();
  TSampleSiteServer(const TSampleSiteServer&) = delete;
  TSampleSiteServer& operator=(const TSampleSiteServer&) = delete;

  // "http://127.0.0.1:PORT" (no trailing slash).
  const std::string& Address() const noexcept;

 private:
  // GET and HEAD of a regular file inside the root; 404 for anything else there, 405 for
  // other methods.
  void Answer(const QHttpServerRequest& request, QHttpServerResponder&& responder) const;

  std::filesystem::path root_;  // canonical, so that a file's canonical path starts with it
  std::unique_ptr<QHttpServer> server_;
  std::string address_;
};

// The site to fetch from: `site`, or, when it is empty, the sample site installed with the
// program (SampleSiteFolder) served by `server`, which this starts.
std::string SiteOrSample(const std::string& site, std::unique_ptr<TSampleSiteServer>& server);

}  // namespace questlist
