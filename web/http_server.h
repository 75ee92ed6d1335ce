#pragma once
// The HTTP side of orvane-serve, on Boost.Beast and Asio: connections are
// read and written asynchronously on a few threads, so a slow or idle
// client holds up no one; every request has a deadline and size limits.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::web {

struct HttpRequest {
  std::string method;  // "GET", "HEAD", ...
  std::string target;  // as sent: path and query
  std::string ifNoneMatch;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::shared_ptr<const std::string> body;
  std::vector<std::pair<std::string, std::string>> headers;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
// Answers what it can at once (from memory); nothing for a request whose
// answer takes work, which the full handler then gives on a pool of
// threads shared by all connections, so that long answers spread over
// every thread while short ones never wait behind them.
using HttpQuickHandler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

struct HttpLimits {
  std::size_t requestLine = 8 * 1024;   // longer: 414
  std::size_t headers = 16 * 1024;      // more: 431
  int requestSeconds = 10;              // to receive a whole request, or idle between requests
  int writeSeconds = 30;                // to send a whole response
  int maxConnections = 1024;            // beyond: refused at once
};

class HttpServer {
 public:
  HttpServer(HttpHandler handler, int threads, HttpLimits limits = {}, HttpQuickHandler quick = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; an empty string on success, else why not.
  std::string Listen(const std::string& host, std::uint16_t port);
  std::uint16_t port() const;

  // Serves until Stop() or, when `stopOnSignals`, SIGINT or SIGTERM: then no
  // new connection is taken, requests in flight are answered, idle
  // connections are closed, and Run returns.
  void Run(bool stopOnSignals);
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace orvane::web
