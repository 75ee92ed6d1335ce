/*
 * Accepts TCP connections, reads HTTP requests from them and writes back what the handlers answer.
 * One acceptor deals the connections out to the I/O contexts in turn, and each becomes a Session
 * that loops through Read, OnRead, Write and OnWrite on its context's thread. OnRead tries the
 * quick handler there and otherwise hands the request to the pool, whose answer is posted back to
 * the same thread to be written. Listen must succeed before Run. Stopping goes through m_io, and
 * m_stopping makes a busy session close once its answer is written.
 */
#include "web/http_server.h"

#include <cstdio>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace orvane::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

}  // namespace

class HttpServer::Impl {
 public:
  // Members are built in the order of their declaration: m_threads before the pool and the
  // contexts sized by it, and m_contexts before m_io, which refers to its first element. With
  // `threads` 4 there are four contexts and four pool threads; 0 or less counts as 1.
  Impl(HttpHandler handler, int threads, HttpLimits limits, HttpQuickHandler quick)
      : m_handler(std::move(handler)), m_quick(std::move(quick)), m_threads(std::max(threads, 1)), m_limits(limits),
        m_pool(static_cast<std::size_t>(m_threads)),
        m_contexts(MakeContexts(m_threads)), m_io(*m_contexts[0]), m_acceptor(m_io), m_signals(m_io) {
    // Without a guard, run() would return at once on a context that has no connection yet. StopNow
    // releases them.
    for (auto& context : m_contexts) m_guards.emplace_back(asio::make_work_guard(*context));
  }

  // One context a thread: a connection stays on the thread that took it,
  // and its handlers need no strand.
  static std::vector<std::unique_ptr<asio::io_context>> MakeContexts(int threads) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (int i = 0; i < threads; ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
    return contexts;
  }

  class Session;

  std::string Listen(const std::string& host, std::uint16_t port) {
    beast::error_code ec;
    // Takes a numeric address only: a name such as localhost is refused, not looked up.
    const asio::ip::address address = asio::ip::make_address(host, ec);
    if (ec) return "\"" + host + "\" is not an IP address";
    const tcp::endpoint endpoint(address, port);
    m_acceptor.open(endpoint.protocol(), ec);
    if (ec) return ec.message();
#ifndef _WIN32
    // Lets a restarted server take its port while old connections wait out
    // their last state; two servers still cannot listen on one port.
    m_acceptor.set_option(asio::socket_base::reuse_address(true), ec);
#endif
    m_acceptor.bind(endpoint, ec);
    if (ec) {
      if (ec == asio::error::address_in_use) {
        return "the port is in use: another program listens on " + host + ":" + std::to_string(port) +
               " (choose another with --listen HOST:PORT)";
      }
      return ec.message();
    }
    m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return ec.message();
    return {};
  }

  // After listening on port 0 this is the port the system chose; it is 0 when the acceptor has no
  // local endpoint.
  std::uint16_t port() const {
    beast::error_code ec;
    return m_acceptor.local_endpoint(ec).port();
  }

  void Accept() {
    // The contexts take turns: with three, connections go to 0, 1, 2, 0 and so on. The new socket
    // belongs to `next`, but the handler runs on m_io, the acceptor's own context, so
    // m_nextContext needs no lock.
    asio::io_context& next = *m_contexts[m_nextContext++ % m_contexts.size()];
    m_acceptor.async_accept(next, [this](beast::error_code ec, tcp::socket socket) {
      // A failed accept is dropped and the next one started, unless the acceptor was closed, which
      // ends the chain. m_open counts living Session objects, so a place becomes free when the
      // last reference to one goes.
      if (ec) {
        if (!m_acceptor.is_open()) return;
      } else if (m_open.load() >= m_limits.maxConnections) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        Start(std::move(socket));
      }
      if (m_acceptor.is_open() && !m_stopping) Accept();
    });
  }

  void Start(tcp::socket socket);

  void Run(bool stopOnSignals) {
    if (stopOnSignals) {
      m_signals.add(SIGINT);
#ifdef SIGTERM
      m_signals.add(SIGTERM);
#endif
      m_signals.async_wait([this](beast::error_code ec, int) {
        if (!ec) StopNow();
      });
    }
    Accept();
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread itself serves context 0, which is m_io.
    for (int i = 1; i < m_threads; ++i) threads.emplace_back([this, i] { m_contexts[i]->run(); });
    m_io.run();
    // A pool job holds a guard on its connection's context, so these threads end only after such
    // answers have come back to be written; the pool is joined last.
    for (std::thread& t : threads) t.join();
    m_pool.join();
  }

  void Stop() {
    // Posted so that the acceptor and the guards are touched on m_io's thread, whichever thread
    // calls. A call made before Run waits until Run serves m_io.
    asio::post(m_io, [this] { StopNow(); });
  }

  void StopNow();

  HttpHandler m_handler;
  HttpQuickHandler m_quick;
  int m_threads;
  HttpLimits m_limits;
  asio::thread_pool m_pool;
  std::vector<std::unique_ptr<asio::io_context>> m_contexts;
  asio::io_context& m_io;  // the first, which also accepts and hears signals
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> m_guards;
  std::size_t m_nextContext = 0;
  tcp::acceptor m_acceptor;
  asio::signal_set m_signals;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_open{0};
  std::mutex m_sessionsMutex;
  std::list<std::weak_ptr<Session>> m_sessions;
};

// Lives as long as a pending operation holds its `self`; nothing else owns it once Start returns.
// Its destructor gives back the place in m_open.
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& server, tcp::socket socket)
      : m_server(server), m_stream(std::move(socket)),
        m_buffer(server.m_limits.requestLine + server.m_limits.headers + 1024) {
    ++m_server.m_open;
  }
  ~Session() { --m_server.m_open; }

  std::list<std::weak_ptr<Session>>::iterator m_self;

  void Begin() {
    // Start runs on the accepting thread, so the first Read is sent over to the connection's own
    // thread, where the session's state is used without locks.
    asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->Read(); });
  }

  // Closes the connection unless a request is being answered; one that is
  // closes after its answer.
  void CloseIfIdle() {
    asio::post(m_stream.get_executor(), [self = shared_from_this()] {
      // m_busy is false from Read until OnRead, so a request that has only partly arrived counts
      // as idle and is cut off as well.
      if (!self->m_busy) {
        beast::error_code ec;
        self->m_stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        self->m_stream.close();
      }
    });
  }

 private:
  void Read() {
    // A parser serves one message, so each request gets a new one. m_buffer is kept, since it may
    // already hold the start of the client's next request.
    m_parser.emplace();
    // With the default limits 8192 + 16384 + 2 = 24578 bytes for the request line and headers
    // together; OnRead then holds each part to its own limit.
    m_parser->header_limit(static_cast<std::uint32_t>(m_server.m_limits.requestLine + m_server.m_limits.headers + 2));
    m_parser->body_limit(4096);
    m_busy = false;
    if (m_server.m_stopping) return Close();
    m_stream.expires_after(std::chrono::seconds(m_server.m_limits.requestSeconds));
    http::async_read(m_stream, m_buffer, *m_parser,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    m_busy = true;
    // Here the client has gone, the time ran out or the read was cancelled, so the connection
    // closes without a response.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        ec == asio::error::connection_reset || ec == asio::error::eof) {
      return Close();
    }
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      // Which of the two limits: whether the request line ends within its own.
      const auto data = m_buffer.cdata();
      const std::string_view seen(static_cast<const char*>(data.data()), data.size());
      const std::size_t end = seen.find("\r\n");
      // With the default limits, a first line that ends at byte 9000, or has no end in what was
      // read, gives 414; one that ends at byte 200 means the headers were too large, 431.
      if (end == std::string_view::npos || end > m_server.m_limits.requestLine) {
        return Refuse(414, "the request line is longer than 8 KB");
      }
      return Refuse(431, "the request's headers are larger than 16 KB");
    }
    if (ec) return Refuse(400, "malformed request: " + ec.message());
    const auto& request = m_parser->get();
    // The parser checks only the total, so a target of 10000 bytes with few headers gets past it
    // and is caught here.
    if (request.target().size() > m_server.m_limits.requestLine) {
      return Refuse(414, "the request line is longer than 8 KB");
    }
    std::size_t headerBytes = 0;
    // The 4 stands for the colon and space and the line end of each field: "Host: a.b" counts 4 +
    // 3 + 4 = 11.
    for (const auto& field : request) headerBytes += field.name_string().size() + field.value().size() + 4;
    if (headerBytes > m_server.m_limits.headers) return Refuse(431, "the request's headers are larger than 16 KB");

    HttpRequest r;
    r.method = std::string(request.method_string());
    r.target = std::string(request.target());
    r.ifNoneMatch = std::string(request[http::field::if_none_match]);
    const bool head = request.method() == http::verb::head;
    const bool keepAlive = request.keep_alive() && !m_server.m_stopping;
    const unsigned version = request.version();
    if (m_server.m_quick) {
      std::optional<HttpResponse> quick;
      // Runs on the connection's thread, so a slow quick handler would hold up the other
      // connections of that thread. If it throws, the request goes on to the full handler as if it
      // had given nothing.
      try {
        quick = m_server.m_quick(r);
      } catch (const std::exception&) {
      }
      if (quick) return Write(std::move(*quick), head, keepAlive, version);
    }
    // The connection's thread stays free for other connections meanwhile;
    // the guard keeps it running until the answer is written.
    asio::post(m_server.m_pool, [self = shared_from_this(), r = std::move(r), head, keepAlive, version,
                                 guard = asio::make_work_guard(m_stream.get_executor())]() mutable {
      HttpResponse answer = self->Answer(r);
      asio::post(self->m_stream.get_executor(), [self, answer = std::move(answer), head, keepAlive, version,
                                                 guard = std::move(guard)]() mutable {
        // m_stopping is read again because a stop may have come while the handler worked.
        self->Write(std::move(answer), head, keepAlive && !self->m_server.m_stopping, version);
      });
    });
  }

  HttpResponse Answer(const HttpRequest& r) {
    HttpResponse answer;
    // bad_alloc derives from std::exception, so its clause must stand first, or running out of
    // memory would be answered with 500.
    try {
      answer = m_server.m_handler(r);
    } catch (const std::bad_alloc&) {
      answer.status = 503;
      answer.body = std::make_shared<const std::string>("{\"error\": \"not enough memory for this request\"}");
    } catch (const std::exception&) {
      answer.status = 500;
      answer.body = std::make_shared<const std::string>("{\"error\": \"internal error\"}");
    }
    return answer;
  }

  // `message` goes into the JSON unescaped, so it must hold no quotes, backslashes or control
  // characters. The version is given as HTTP/1.1 because the request may not have been parsed, and
  // the connection closes after the answer.
  void Refuse(int status, const std::string& message) {
    HttpResponse answer;
    answer.status = status;
    answer.body = std::make_shared<const std::string>("{\"error\": \"" + message + "\"}");
    Write(std::move(answer), false, false, 11);
  }

  void Write(HttpResponse answer, bool head, bool keepAlive, unsigned version) {
    // The span body below only points at the characters, so the session holds the string until
    // OnWrite; a null body becomes an empty one.
    m_body = answer.body ? answer.body : std::make_shared<const std::string>();
    m_response.emplace();
    auto& res = *m_response;
    res.version(version);
    res.result(static_cast<unsigned>(answer.status));
    res.set(http::field::server, "orvane-serve");
    if (answer.status != 304) res.set(http::field::content_type, answer.contentType);
    for (const auto& [name, value] : answer.headers) res.set(name, value);
    // Set after the version, because whether a Connection header is needed depends on it.
    res.keep_alive(keepAlive);
    if (head || answer.status == 304) {
      res.body() = http::span_body<const char>::value_type();
      // A HEAD answer gives the length the body would have had but sends no body; a 304 gives no
      // length.
      if (answer.status != 304) res.content_length(m_body->size());
    } else {
      res.body() = http::span_body<const char>::value_type(m_body->data(), m_body->size());
      res.content_length(m_body->size());
    }
    m_keepAlive = keepAlive;
    m_stream.expires_after(std::chrono::seconds(m_server.m_limits.writeSeconds));
    m_serializer.emplace(res);
    // Makes the serializer produce the header by itself, so that writing can end there.
    if (head || answer.status == 304) m_serializer->split(true);
    auto done = [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->OnWrite(ec);
    };
    if (head || answer.status == 304) {
      http::async_write_header(m_stream, *m_serializer, done);
    } else {
      http::async_write(m_stream, *m_serializer, done);
    }
  }

  void OnWrite(beast::error_code ec) {
    // Released from the user to the used: the serializer refers to the response, and the response
    // to the body's characters.
    m_serializer.reset();
    m_response.reset();
    m_body.reset();
    if (ec || !m_keepAlive || m_server.m_stopping) return Close();
    Read();
  }

  void Close() {
    beast::error_code ec;
    m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    m_stream.close();
  }

  Impl& m_server;
  beast::tcp_stream m_stream;
  beast::flat_buffer m_buffer;
  std::optional<http::request_parser<http::empty_body>> m_parser;
  std::optional<http::response<http::span_body<const char>>> m_response;
  std::optional<http::response_serializer<http::span_body<const char>>> m_serializer;
  std::shared_ptr<const std::string> m_body;
  bool m_keepAlive = false;
  bool m_busy = false;
};

void HttpServer::Impl::Start(tcp::socket socket) {
  auto session = std::make_shared<Session>(*this, std::move(socket));
  {
    std::lock_guard lock(m_sessionsMutex);
    // Forget the sessions that have ended.
    for (auto it = m_sessions.begin(); it != m_sessions.end();) it = it->expired() ? m_sessions.erase(it) : std::next(it);
    m_sessions.push_back(session);
  }
  session->Begin();
}

void HttpServer::Impl::StopNow() {
  // Only the first call acts. The flag is set before the sessions are visited: one already reading
  // is closed by CloseIfIdle, and one that comes to Read later sees the flag and closes itself.
  if (m_stopping.exchange(true)) return;
  for (auto& guard : m_guards) guard.reset();
  beast::error_code ec;
  m_acceptor.close(ec);
  // A signal wait still pending would count as work and keep m_io running.
  m_signals.cancel(ec);
  std::lock_guard lock(m_sessionsMutex);
  for (auto& weak : m_sessions) {
    if (auto session = weak.lock()) session->CloseIfIdle();
  }
}

HttpServer::HttpServer(HttpHandler handler, int threads, HttpLimits limits, HttpQuickHandler quick)
    : m_impl(std::make_unique<Impl>(std::move(handler), threads, limits, std::move(quick))) {}
HttpServer::~HttpServer() = default;
std::string HttpServer::Listen(const std::string& host, std::uint16_t port) { return m_impl->Listen(host, port); }
std::uint16_t HttpServer::port() const { return m_impl->port(); }
void HttpServer::Run(bool stopOnSignals) { m_impl->Run(stopOnSignals); }
void HttpServer::Stop() { m_impl->Stop(); }

}  // namespace orvane::web
