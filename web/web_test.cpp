/*
 * Exercises tile path parsing, tile bounds and the HTTP server, the last over real loopback
 * sockets. The fixture writes a client directory holding radar colours and map 2, then starts a
 * server on a port the system picks, with its Run loop on a second thread. Tests send raw request
 * text through Exchange, mostly by way of Get, and pick answers apart with Header. The builder and
 * the service share one directory, so a test that rewrites a file changes what the running server
 * sees. A test that needs other limits or another file system must call Stop before Start, since
 * both are given at construction.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <boost/asio.hpp>

#include "base/text.h"
#include "mapcontrol/platform/testing/failing_reads.h"
#include "mapcontrol/view/whole_image.h"
#include "testing/client_builder.h"
#include "web/http_server.h"
#include "web/map_service.h"
#include "web/routes.h"

namespace orvane::web {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using orvane::testing::ClientBuilder;
using orvane::testing::MapFileBuilder;
using orvane::testing::StaticsBuilder;

// Blocks are 8 by 8 cells, so 288 by 200 of them make the 2304 by 1600 that /api/maps reports for
// map 2.
constexpr std::uint32_t kMap2Blocks = 288 * 200;

// A client with map 2 only: every block of one colour of `tile`, a few
// statics.
void WriteMap2(ClientBuilder& client, std::uint16_t tile) {
  // The second value of the cell is its altitude: the 0 here is the height PageMapsAndHeights
  // expects, and the 9 in RewrittenFileGivesNewPixels comes back the same way.
  client.Map("map2.mul", MapFileBuilder(kMap2Blocks, {tile, 0}));
  StaticsBuilder statics(kMap2Blocks);
  StaticRecord r;
  r.itemId = 3;
  r.altitude = 20;
  // The record goes into block 0, the corner that tile 0/0 of the statics layer covers.
  statics.Add(0, r);
  client.Statics("staidx2.mul", "statics2.mul", statics);
}

// Builds a table in which neighbouring entries differ, so changing a tile number changes the
// pixels. The modulus and the +1 keep each value within 1 to 0x7FFF, never 0. Entry 5 gives 39595
// % 32767 + 1 = 6829 and entry 6 gives 14748.
std::vector<std::uint16_t> Colours() {
  std::vector<std::uint16_t> colours(0x8000);
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint16_t>(i * 7919 % 0x7FFF + 1);
  return colours;
}

// One answer split at the blank line. The status stays 0 when the connection ended before a status
// line arrived, and headers includes that status line.
struct Raw {
  int status = 0;
  std::string headers;
  std::string body;
};

// Sends `bytes` as they stand and reads the answer to the end of the
// connection (or of one answer, when it gives a length).
Raw Exchange(std::uint16_t port, const std::string& bytes) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(socket, asio::buffer(bytes));
  std::string all;
  char buf[65536];
  boost::system::error_code ec;
  // Ends on a read error, which includes the server closing, or once the announced body is
  // complete. Answers to HEAD may announce a length that no body follows, so those are read until
  // the close; such requests need Connection: close.
  for (;;) {
    const std::size_t n = socket.read_some(asio::buffer(buf), ec);
    all.append(buf, n);
    if (ec) break;
    const std::size_t end = all.find("\r\n\r\n");
    if (end != std::string::npos) {
      const std::size_t cl = all.find("Content-Length: ");
      // The position check keeps text inside the body from being taken for the header.
      if (cl != std::string::npos && cl < end) {
        // "Content-Length: " is 16 characters long, and stoul stops at the carriage return after
        // the digits.
        const std::size_t length = std::stoul(all.substr(cl + 16));
        if (all.size() >= end + 4 + length) break;
      }
    }
  }
  Raw r;
  // The code follows the 9 characters of "HTTP/1.1 ", and atoi stops at the space behind it.
  if (all.size() > 12) r.status = std::atoi(all.c_str() + 9);
  const std::size_t end = all.find("\r\n\r\n");
  r.headers = all.substr(0, end);
  if (end != std::string::npos) r.body = all.substr(end + 4);
  return r;
}

// The extra text is spliced in between header lines, so it must consist of whole lines, each with
// its own line ending.
Raw Get(std::uint16_t port, const std::string& target, const std::string& extra = "", const std::string& method = "GET") {
  return Exchange(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Connection: close\r\n\r\n");
}

// Finds a header by exact, case-sensitive name. The leading line break in the search stops a name
// from matching the tail of a longer one. A missing header gives an empty string, which is why
// EtagsAnd304 checks its tag for emptiness before relying on it.
std::string Header(const Raw& r, const std::string& name) {
  const std::size_t at = r.headers.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  // Skips the line break, the name, and the colon with its space: for ETag that is 2 + 4 + 2 = 8
  // characters.
  const std::size_t from = at + name.size() + 4;
  // For the last header find returns npos; the count is then huge and substr cuts it to what is
  // left.
  return r.headers.substr(from, r.headers.find("\r\n", from) - from);
}

class ServerTest : public ::testing::Test {
 protected:
  // The files are written before the server starts, so the first request already finds map 2.
  void SetUp() override {
    client.RadarColours(Colours());
    WriteMap2(client, 5);
    Start();
  }
  // Replaces the service and starts a server on it. The handlers reach the service through this
  // fixture, so an earlier server must be stopped first, or its threads would use a destroyed
  // service.
  void Start(HttpLimits limits = {}, std::unique_ptr<platform::FileSystem> files = nullptr) {
    service = std::make_unique<MapService>(client.ClientDirectory(), 64u << 20, std::move(files));
    // The 60 comes back as max-age=60 in Cache-Control, which EtagsAnd304 checks.
    server = std::make_unique<HttpServer>([this](const HttpRequest& r) { return Route(*service, r, 60); }, 4, limits,
                                          [this](const HttpRequest& r) { return RouteQuick(*service, r, 60); });
    // Port 0 lets the system choose a free port. Listening and reading the port come before the
    // thread starts, so a test can connect as soon as Start returns.
    ASSERT_EQ(server->Listen("127.0.0.1", 0), "");
    port = server->port();
    thread = std::thread([this] { server->Run(false); });
  }
  // The order matters: Stop makes Run return, join waits for that, and only then may the server be
  // destroyed, as Run still uses it. A second call returns at once, so TearDown is harmless after
  // a test that stopped the server itself.
  void Stop() {
    if (!server) return;
    server->Stop();
    thread.join();
    server.reset();
  }
  void TearDown() override { Stop(); }

  // Declared first and so destroyed last, after the service that reads its directory.
  ClientBuilder client;
  std::unique_ptr<MapService> service;
  std::unique_ptr<HttpServer> server;
  std::thread thread;
  std::uint16_t port = 0;
};

// Checks the syntax and the ranges that hold for all maps: map 0 to 3, zoom -4 to 8. The size of a
// given map is not considered, so 3/terrain/8/7167/4095 parses although TileOnMap ends map 3 at
// column 2559 there. The numbers in rejected rows are fillers that are not compared.
TEST(TilePathTest, Table) {
  struct Case {
    const char* path;
    bool ok;
    int map, layer, z;
    long long x, y;
  } cases[] = {
      {"/tiles/0/terrain/0/0/0.png", true, 0, 0, 0, 0, 0},
      {"/tiles/2/statics/-4/1/0.png", true, 2, 1, -4, 1, 0},
      {"/tiles/3/terrain/8/7167/4095.png", true, 3, 0, 8, 7167, 4095},
      {"/tiles/4/terrain/0/0/0.png", false, 0, 0, 0, 0, 0},   {"/tiles/-1/terrain/0/0/0.png", false, 0, 0, 0, 0, 0},
      {"/tiles/0/water/0/0/0.png", false, 0, 0, 0, 0, 0},     {"/tiles/0/terrain/9/0/0.png", false, 0, 0, 0, 0, 0},
      {"/tiles/0/terrain/-5/0/0.png", false, 0, 0, 0, 0, 0},  {"/tiles/0/terrain/0/-1/0.png", false, 0, 0, 0, 0, 0},
      {"/tiles/0/terrain/0/0/0.jpg", false, 0, 0, 0, 0, 0},   {"/tiles/0/terrain/0/0/0", false, 0, 0, 0, 0, 0},
      {"/tiles/0/terrain/0/0/0.png/x", false, 0, 0, 0, 0, 0}, {"/tiles/0/terrain/0/+1/0.png", false, 0, 0, 0, 0, 0},
      {"/tiles/0/terrain/0/1x/0.png", false, 0, 0, 0, 0, 0},  {"/tiles/0/terrain/0/99999999/0.png", false, 0, 0, 0, 0, 0},
      {"/tiles/00/terrain/0/0/0.png", true, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto r = ParseTilePath(c.path);
    ASSERT_EQ(r.has_value(), c.ok) << c.path;
    if (!r) continue;
    EXPECT_EQ(r->map, c.map) << c.path;
    EXPECT_EQ(int(r->layer), c.layer) << c.path;
    EXPECT_EQ(r->zoom, c.z) << c.path;
    EXPECT_EQ(r->x, c.x) << c.path;
    EXPECT_EQ(r->y, c.y) << c.path;
  }
}

// Which tiles exist: the last of each row and column holds some of the
// map; one beyond is 404.
TEST(TilePathTest, TilesOnTheMap) {
  // Tiles are 256 pixels wide, and zoom 0 draws one pixel per cell. Map 2 then has 2304 / 256 = 9
  // columns, 0 to 8, and 1600 / 256 = 6.25, so 7 rows, 0 to 6. At zoom -4 it shrinks to 144 by 100
  // pixels, a single tile.
  struct Case {
    int map, z;
    long long x, y;
    bool on;
  } cases[] = {
      {0, -4, 1, 0, true},   {0, -4, 2, 0, false},  {0, -4, 0, 1, false}, {2, -4, 0, 0, true},
      {2, -4, 1, 0, false},  {2, 0, 8, 6, true},    {2, 0, 9, 6, false},  {2, 0, 8, 7, false},
      {3, 8, 2559, 2047, true}, {3, 8, 2560, 0, false}, {1, 1, 55, 31, true}, {1, 1, 56, 31, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapService::TileOnMap({c.map, Layer::kTerrain, c.z, c.x, c.y}), c.on)
        << c.map << "/" << c.z << "/" << c.x << "/" << c.y;
  }
}

TEST_F(ServerTest, ErrorTable) {
  // Each request holds the request line and any special headers; the loop adds Host and the
  // closing blank line. Paths with dot segments, plain or percent-encoded, must give 400 rather
  // than 404. The 431 rows cover one header of 17000 characters and forty of 500.
  struct Case {
    std::string request;
    int status;
  } cases[] = {
      {"GET /nothing HTTP/1.1\r\n", 404},
      {"GET /tiles/0/terrain/0/0/0.png HTTP/1.1\r\n", 404},      // map 0 has no files here
      {"GET /tiles/2/terrain/0/9/0.png HTTP/1.1\r\n", 404},      // beyond the map
      {"GET /tiles/4/terrain/0/0/0.png HTTP/1.1\r\n", 404},
      {"GET /tiles/2/roads/0/0/0.png HTTP/1.1\r\n", 404},
      {"GET /tiles/2/terrain/9/0/0.png HTTP/1.1\r\n", 404},
      {"GET /assets/none.js HTTP/1.1\r\n", 404},
      {"GET /api/height HTTP/1.1\r\n", 400},
      {"GET /api/height?map=2&x=1 HTTP/1.1\r\n", 400},
      {"GET /api/height?map=2&x=1&y=b HTTP/1.1\r\n", 400},
      {"GET /api/height?map=4&x=1&y=1 HTTP/1.1\r\n", 400},
      {"GET /api/height?map=2&x=2304&y=1 HTTP/1.1\r\n", 400},
      {"GET /api/height?map=2&x=-1&y=1 HTTP/1.1\r\n", 400},
      {"GET /api/height?map=2&x=1&y=1&x=2 HTTP/1.1\r\n", 400},
      {"POST /api/maps HTTP/1.1\r\nContent-Length: 0\r\n", 405},
      {"DELETE /tiles/2/terrain/0/0/0.png HTTP/1.1\r\n", 405},
      {"GET /assets/../../etc/passwd HTTP/1.1\r\n", 400},
      {"GET /assets/%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\n", 400},
      {"GET /assets/..%2fweb_test HTTP/1.1\r\n", 400},
      {"GET /../CMakeCache.txt HTTP/1.1\r\n", 400},
      {"GET /assets/leaflet.js%00.png HTTP/1.1\r\n", 400},
      {std::string("GET /assets/leaflet.js\0.png HTTP/1.1\r\n", 39), 400},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n", 414},
      {"GET / HTTP/1.1\r\nX-Big: " + std::string(17000, 'b') + "\r\n", 431},
      {"GET / HTTP/1.1\r\n" + [] { std::string h; for (int i = 0; i < 40; ++i) h += "X-" + std::to_string(i) + ": " + std::string(500, 'c') + "\r\n"; return h; }(), 431},
      {"GARBAGE\r\n", 400},
  };
  for (const Case& c : cases) {
    const Raw r = Exchange(port, c.request + "Host: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(r.status, c.status) << c.request.substr(0, 80);
    if (r.status >= 400) {
      // rfind with position 0 tests only the start of the body, so this is a prefix check.
      EXPECT_EQ(r.body.rfind("{\"error\": \"", 0), 0u) << c.request.substr(0, 80) << ": " << r.body;
      EXPECT_EQ(Header(r, "Content-Type"), "application/json") << c.request.substr(0, 80);
    }
  }
  // A 405 must also say which methods are allowed.
  EXPECT_EQ(Header(Get(port, "/api/maps", "", "PUT"), "Allow"), "GET, HEAD");
  // The reason a map cannot be shown names the file, not where it lies.
  const Raw missing = Get(port, "/tiles/3/terrain/0/0/0.png");
  EXPECT_NE(missing.body.find("map3.mul"), std::string::npos) << missing.body;
  EXPECT_EQ(missing.body.find(client.directory().string()), std::string::npos) << missing.body;
}

TEST_F(ServerTest, PageMapsAndHeights) {
  const Raw page = Get(port, "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("assets/leaflet.js"), std::string::npos);
  EXPECT_EQ(Get(port, "/assets/leaflet.js").status, 200);
  EXPECT_EQ(Header(Get(port, "/assets/leaflet.css"), "Content-Type"), "text/css; charset=utf-8");
  const Raw maps = Get(port, "/api/maps");
  EXPECT_EQ(maps.status, 200);
  EXPECT_NE(maps.body.find("{\"map\": 2, \"width\": 2304, \"height\": 1600, \"available\": true"), std::string::npos) << maps.body;
  EXPECT_NE(maps.body.find("{\"map\": 3, \"width\": 2560, \"height\": 2048, \"available\": false, \"files\": {\"map\": false"), std::string::npos) << maps.body;
  EXPECT_EQ(maps.body.find(client.directory().string()), std::string::npos);
  EXPECT_EQ(Get(port, "/api/height?map=2&x=10&y=20").body, "{\"map\": 2, \"x\": 10, \"y\": 20, \"height\": 0}");
  // HEAD must announce the length GET would send, yet carry no body.
  const Raw head = Get(port, "/tiles/2/terrain/0/0/0.png", "", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(Header(head, "Content-Length"), Header(Get(port, "/tiles/2/terrain/0/0/0.png"), "Content-Length"));
}

TEST_F(ServerTest, EtagsAnd304) {
  const Raw first = Get(port, "/tiles/2/statics/0/0/0.png");
  ASSERT_EQ(first.status, 200);
  EXPECT_EQ(Header(first, "Content-Type"), "image/png");
  EXPECT_EQ(Header(first, "Cache-Control"), "public, max-age=60");
  const std::string etag = Header(first, "ETag");
  ASSERT_FALSE(etag.empty());
  // Repeating the request must give identical bytes, or one ETag would stand for different
  // pictures.
  EXPECT_EQ(Get(port, "/tiles/2/statics/0/0/0.png").body, first.body);
  const Raw again = Get(port, "/tiles/2/statics/0/0/0.png", "If-None-Match: " + etag + "\r\n");
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  EXPECT_EQ(Header(again, "ETag"), etag);
  // A tag that does not match must bring the full answer, not 304.
  EXPECT_EQ(Get(port, "/tiles/2/statics/0/0/0.png", "If-None-Match: \"other\"\r\n").status, 200);
  // Another tile, layer or level has its own.
  EXPECT_NE(Header(Get(port, "/tiles/2/terrain/0/0/0.png"), "ETag"), etag);
  EXPECT_NE(Header(Get(port, "/tiles/2/statics/0/1/0.png"), "ETag"), etag);
  const Raw height = Get(port, "/api/height?map=2&x=1&y=1");
  EXPECT_EQ(Get(port, "/api/height?map=2&x=1&y=1", "If-None-Match: " + Header(height, "ETag") + "\r\n").status, 304);
}

// A map file rewritten while the server runs: a new ETag and the new
// pixels at the next request.
TEST_F(ServerTest, RewrittenFileGivesNewPixels) {
  const Raw before = Get(port, "/tiles/2/terrain/0/0/0.png");
  const Raw height = Get(port, "/api/height?map=2&x=1&y=1");
  ASSERT_EQ(before.status, 200);
  // The new file has as many blocks as the old, so its size does not give the change away; the
  // pause makes the modification times differ.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  client.Map("map2.mul", MapFileBuilder(kMap2Blocks, {77, 9}));
  // Sending the old tag shows that it has gone stale: a server still relying on it would answer
  // 304.
  const Raw after = Get(port, "/tiles/2/terrain/0/0/0.png", "If-None-Match: " + Header(before, "ETag") + "\r\n");
  EXPECT_EQ(after.status, 200);
  EXPECT_NE(Header(after, "ETag"), Header(before, "ETag"));
  EXPECT_NE(after.body, before.body);
  // Comparing the body covers the tag too, since a 304 would come back empty.
  EXPECT_EQ(Get(port, "/api/height?map=2&x=1&y=1", "If-None-Match: " + Header(height, "ETag") + "\r\n").body,
            "{\"map\": 2, \"x\": 1, \"y\": 1, \"height\": 9}");
  // The radar colours too.
  std::vector<std::uint16_t> colours = Colours();
  // Each cell of the map is tile 77 by now, so this one entry recolours the whole picture.
  colours[77] = 0x7C00;
  client.RadarColours(colours);
  const Raw recoloured = Get(port, "/tiles/2/terrain/0/0/0.png");
  EXPECT_NE(recoloured.body, after.body);
}

// A map file whose reading the system refuses partway is not served cut
// short: the map is unavailable, with the failed read as the reason, and
// is read again once the file changes, as a missing file is. (Only Linux
// reads the files into copies; elsewhere they are mapped.)
#ifdef __linux__
TEST_F(ServerTest, AFailedReadMakesTheMapUnavailableUntilItsFileChanges) {
  // The file system is handed over when the service is built, so the fixture's first server has to
  // go.
  Stop();
  auto failing = std::make_unique<platform::testing::FailingReads>();
  // Taken before the move: the pointer changes owner but the object stays where it is, so the test
  // can still steer it.
  platform::testing::FailingReads& reads = *failing;
  const std::u16string map = client.PathOf("map2.mul");
  // Reads fail from 3 MiB on, beyond the data of the requested tile. The 404 below therefore shows
  // that the whole map is refused, not just tiles in the unreadable part.
  reads.FailReadsOf(map, 3u << 20);  // the tile below lies in the first megabyte
  Start({}, std::move(failing));
  const Raw refused = Get(port, "/tiles/2/terrain/0/0/0.png");
  EXPECT_EQ(refused.status, 404);
  EXPECT_NE(refused.body.find("map 2 is unavailable: read map2.mul"), std::string::npos) << refused.body;
  EXPECT_EQ(refused.body.find(client.directory().string()), std::string::npos) << refused.body;
  const Raw maps = Get(port, "/api/maps");
  EXPECT_NE(maps.body.find("{\"map\": 2, \"width\": 2304, \"height\": 1600, \"available\": false"),
            std::string::npos) << maps.body;
  EXPECT_NE(maps.body.find("\"reason\": \"read map2.mul"), std::string::npos) << maps.body;

  // Reads are restored before the file is rewritten, so the attempt set off by the change can
  // succeed.
  reads.ReadNormally(map);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteMap2(client, 6);
  EXPECT_EQ(Get(port, "/tiles/2/terrain/0/0/0.png").status, 200);
  EXPECT_NE(Get(port, "/api/maps").body.find("{\"map\": 2, \"width\": 2304, \"height\": 1600, \"available\": true"),
            std::string::npos);
}
#endif

// The map file cut short and rewritten over and over while tiles are
// composed: the server answers every request (a tile or an error) and
// keeps answering afterwards. (Windows refuses to cut short a file that is
// mapped.)
#ifndef _WIN32
TEST_F(ServerTest, FileCutShortUnderLoadLeavesTheServerAnswering) {
  std::atomic<bool> done{false};
  std::atomic<int> answered{0}, failed{0};
  std::vector<std::thread> load;
  for (int t = 0; t < 3; ++t) {
    load.emplace_back([&, t] {
      int i = 0;
      while (!done) {
        // Thread t keeps to column t while zoom cycles through 0 to 2 and row through 0 to 3,
        // twelve tiles in all. They all lie on map 2, so a 404 here can only come from the state
        // of the files.
        const Raw r = Get(port, "/tiles/2/statics/" + std::to_string(i % 3) + "/" + std::to_string(t) + "/" +
                                    std::to_string(i % 4) + ".png");
        (r.status == 200 || r.status == 404 ? answered : failed)++;
        ++i;
      }
    });
  }
  const std::filesystem::path map = client.directory() / "map2.mul";
  for (int round = 0; round < 40; ++round) {
    // Cuts the file to 0, 4096, 8192, 12288 or 16384 bytes in turn; every fifth round empties it.
    std::filesystem::resize_file(map, static_cast<std::uintmax_t>(round % 5) * 4096);
    // The pauses give requests time to meet both the short file and the whole one.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    WriteMap2(client, static_cast<std::uint16_t>(round));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Must be set before the joins, as the load threads loop until they see it.
  done = true;
  for (std::thread& t : load) t.join();
  EXPECT_GT(answered.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  // The last round left a complete file, so nothing but a tile will do here.
  EXPECT_EQ(Get(port, "/tiles/2/terrain/0/0/0.png").status, 200);
}
#endif

// A client that sends half a request and waits holds up no one, and its
// connection is closed once its time is up.
TEST_F(ServerTest, SlowClientsTimeOut) {
  Stop();
  HttpLimits limits;
  limits.requestSeconds = 1;
  Start(limits);
  asio::io_context io;
  tcp::socket slow(io);
  slow.connect({asio::ip::make_address("127.0.0.1"), port});
  // No blank line ends the headers, so the server must go on waiting for the rest.
  asio::write(slow, asio::buffer(std::string("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ")));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get(port, "/api/maps").status, 200);
  // Under 900 ms means the other client was served before the stalled one reached its limit of one
  // second.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  char buf[16];
  boost::system::error_code ec;
  // Blocks until the connection ends. An error with no bytes before it is the close; any answer
  // text would leave ec clear and fail the check.
  slow.read_some(asio::buffer(buf), ec);  // the server closes it
  EXPECT_TRUE(ec) << "the stalled connection stays open";
  // The clock started after the bytes were sent, a little later than the server's own, hence 900
  // ms rather than 1000.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

// The fixture's server already holds the port, so Listen must return a readable reason; the second
// server never runs its handler.
TEST_F(ServerTest, PortInUseIsRefusedClearly) {
  HttpServer second([](const HttpRequest&) { return HttpResponse{}; }, 1);
  const std::string error = second.Listen("127.0.0.1", port);
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

// Stop answers the request in flight, then Run returns.
TEST_F(ServerTest, StopsCleanly) {
  asio::io_context io;
  tcp::socket idle(io);
  // This connection sends nothing and stays open through the stop.
  idle.connect({asio::ip::make_address("127.0.0.1"), port});
  std::thread request([&] { EXPECT_EQ(Get(port, "/tiles/2/statics/1/0/0.png").status, 200); });
  // The tile request is finished before the clock starts, so the time measured is that of stopping
  // with the idle connection open.
  request.join();
  const auto start = std::chrono::steady_clock::now();
  // Joins the Run thread, so the time includes Run returning.
  Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "an idle connection held the stop";
}

}  // namespace
}  // namespace orvane::web
