// orvane-serve: serves a game client's maps to any browser (a Leaflet page,
// tiles, heights), or writes the same tiles and page as a static site.
//
//   orvane-serve --client DIR                      (http://127.0.0.1:8080/)
//   orvane-serve --client DIR --listen 0.0.0.0:80  (every interface, asked for)
//   orvane-serve --client DIR --export site --levels -4..2

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/text.h"
#include "mapcontrol/data/client_discovery.h"
#include "mapcontrol/platform/environment.h"
#include "mapcontrol/platform/processors.h"
#include "web/http_server.h"
#include "web/map_service.h"
#include "web/routes.h"
#include "web/static_export.h"

namespace {

using namespace orvane::web;

// Hands back the exit code, so a caller can write return Fail(...). Code 1 is for options or a
// start that cannot be used; 2 is passed for a failed export and for running out of memory.
int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "orvane-serve: %s\n", message.c_str());
  return code;
}

// Splits at the last colon, so the colons of an IPv6 address stay in the host: [::1]:8080 gives
// host ::1 and port 8080. The host is set before the port is checked, so a caller must not use it
// when the result is false.
bool ParseListen(const std::string& text, std::string& host, std::uint16_t& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string p = text.substr(colon + 1);
  // One to five digits and nothing else, so std::stol can neither throw nor overflow; 65536 passes
  // here and is refused by the range check below.
  if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
  const long value = std::stol(p);
  if (value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// Settles the options, then the client directory, then either exports and returns or listens until
// the server stops. The result is the exit code of the process.
int Serve(int argc, char** argv) {
  CLI::App app{"Serves a game client's maps to any browser, or writes them as a static site."};
  std::string client, listen = "127.0.0.1:8080", exportDir, levels = "-4..2";
  int maxAge = 60, threads = 0, tileCacheMb = 64;
  std::vector<int> maps;
  std::vector<std::string> layers;
  app.add_option("--client", client, "Client directory; default the client the registry names");
  app.add_option("--listen", listen, "HOST:PORT to listen on (0.0.0.0:PORT for every interface)")->capture_default_str();
  app.add_option("--max-age", maxAge, "Seconds a browser or proxy may keep a tile (Cache-Control)")
      ->check(CLI::Range(0, 31536000))->capture_default_str();
  app.add_option("--threads", threads, "Threads that answer requests or compose the export; default one per processor")
      ->check(CLI::Range(0, 256));
  app.add_option("--tile-cache-mb", tileCacheMb, "Megabytes of encoded tiles kept in memory (0: none)")
      ->check(CLI::Range(0, 65536))->capture_default_str();
  app.add_option("--export", exportDir, "Write the page and the tiles into this folder instead of serving them");
  app.add_option("--maps", maps, "Export: map numbers, such as 0,2; default the maps whose files open")
      ->delimiter(',')->check(CLI::Range(0, 3));
  app.add_option("--levels", levels, "Export: zoom levels A..B within -4..8")->capture_default_str();
  app.add_option("--layers", layers, "Export: terrain, statics or both (terrain,statics)")
      ->delimiter(',')->check(CLI::IsMember({"terrain", "statics"}));
  // The macro returns from Serve itself after --help or a bad option, so the code below sees
  // numbers within the ranges given above.
  CLI11_PARSE(app, argc, argv);

  std::u16string directory = orvane::base::Utf8ToUtf16(client);
  if (directory.empty()) {
    // The client the installers' registry keys name, as the control finds it.
    const orvane::ClientDiscovery found = orvane::FindClientDirectory(orvane::platform::DefaultEnvironment().Registry());
    // The search's own trace is printed before the failure, so the user sees where a client was
    // looked for.
    if (found.directory.empty()) {
      for (const std::u16string& line : found.trace) std::fprintf(stderr, "orvane-serve: %s\n", orvane::base::Utf16ToUtf8(line).c_str());
      return Fail("no client is registered (on POSIX in the Wine prefix $WINEPREFIX, else ~/.wine); give --client DIR");
    }
    directory = found.directory;
    std::fprintf(stderr, "orvane-serve: using the client in %s\n", orvane::base::Utf16ToUtf8(directory).c_str());
  }
  // The widening comes before the shift: 64 becomes 67108864 bytes, while 4096 shifted as an int
  // would already overflow.
  MapService service(directory, std::uint64_t(tileCacheMb) << 20);

  if (!exportDir.empty()) {
    ExportRequest request;
    request.directory = exportDir;
    request.maps = maps;
    request.threads = threads;
    int a = 0, b = 0;
    // The %2c conversion stores two characters and no terminator; the zeroed third one ends the
    // string that is compared with "..".
    char dots[3] = {};
    char rest = 0;
    // Exactly three conversions must succeed: -4..2 gives -4, ".." and 2, while -4..2x also fills
    // rest, which makes four and is refused.
    if (std::sscanf(levels.c_str(), "%d%2c%d%c", &a, dots, &b, &rest) != 3 || std::string(dots) != ".." || a < -4 ||
        b > 8 || a > b) {
      return Fail("--levels " + levels + ": expected A..B with -4 <= A <= B <= 8, such as -4..2");
    }
    request.minZoom = a;
    request.maxZoom = b;
    // Without --layers the request keeps the layers it was constructed with.
    if (!layers.empty()) {
      request.layers.clear();
      for (const std::string& l : layers) request.layers.push_back(l == "statics" ? Layer::kStatics : Layer::kTerrain);
    }
    const ExportResult result = ExportStatic(service, request);
    if (!result.error.empty()) return Fail(result.error, 2);
    std::printf("wrote %llu tiles, %llu bytes in all, into %s\n", static_cast<unsigned long long>(result.tiles),
                static_cast<unsigned long long>(result.bytes), exportDir.c_str());
    return 0;
  }

  std::string host;
  std::uint16_t port = 0;
  if (!ParseListen(listen, host, port)) return Fail("--listen " + listen + ": expected HOST:PORT, such as 127.0.0.1:8080");
  const int workers = threads > 0 ? threads : orvane::platform::UsableProcessorCount();
  // Both handlers hold service and maxAge by reference. These are declared before the server and
  // so are destroyed after it; keep that order. RouteQuick returns nothing for a tile that must be
  // composed, which is Route's work.
  HttpServer server([&](const HttpRequest& r) { return Route(service, r, maxAge); }, workers, HttpLimits{},
                    [&](const HttpRequest& r) { return RouteQuick(service, r, maxAge); });
  if (std::string error = server.Listen(host, port); !error.empty()) {
    return Fail("cannot listen on " + listen + ": " + error);
  }
  // The wildcard addresses are for listening, not for a browser to open, so the printed URL names
  // the loopback address instead.
  const std::string shown = host == "0.0.0.0" || host == "::" ? "127.0.0.1" : host;
  // A host with a colon is an IPv6 address and needs brackets in a URL, or its colons would run
  // into the port's.
  std::printf("orvane-serve: serving %s on http://%s:%u/ (Ctrl+C stops)\n",
              orvane::base::Utf16ToUtf8(service.directory()).c_str(),
              shown.find(':') != std::string::npos ? ("[" + shown + "]").c_str() : shown.c_str(),
              static_cast<unsigned>(server.port()));
  // Run blocks, and a piped stdout is buffered, so without the flush the address could stay unseen
  // while the server runs.
  std::fflush(stdout);
  server.Run(true);
  std::printf("orvane-serve: stopped\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Serve(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory", 2);
  }
}
