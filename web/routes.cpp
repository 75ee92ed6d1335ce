/*
 * Turns an HTTP request into a response: it checks the method and path, then picks a built-in
 * asset, the map list, a height or a tile. Paths are cut into views of the request's target and
 * numbers are parsed strictly, so malformed input ends as a JSON error before the map service is
 * asked. Tile and height answers pass through one helper that sets their ETag and caching headers.
 * Route gives the full answer, while RouteQuick returns nothing when the service has no quick
 * answer for a tile. Both read tile paths with the same parser.
 */
#include "web/routes.h"

#include <charconv>
#include <map>
#include <vector>

#include "mapcontrol/view/view_state.h"
#include "web/page_assets.h"

namespace orvane::web {
namespace {

// no-store keeps an error from outliving its cause: a tile refused now may be answered at the next
// request.
HttpResponse Error(int status, const std::string& message) {
  HttpResponse r;
  r.status = status;
  r.body = std::make_shared<const std::string>(ErrorJson(message));
  r.headers.push_back({"Cache-Control", "no-store"});
  return r;
}

// A decimal integer, a minus sign allowed when `negative`, at most 7 digits.
std::optional<long long> ParseInteger(std::string_view text, bool negative) {
  // The sign gets an eighth character, so the range is -9999999 to 9999999 and callers can cast
  // the value to int without loss.
  if (text.empty() || text.size() > (text[0] == '-' ? 8u : 7u)) return std::nullopt;
  if (text[0] == '-' && !negative) return std::nullopt;
  if (text[0] == '+') return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "12a" stops at the a and is refused, and so is a lone minus
  // sign.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty parts are kept: "/tiles/0" gives "", "tiles" and "0", and empty text gives one empty part.
// The parts are views, so the text must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

// A path that could name something outside the page's files, were paths
// ever files: a dot segment, an escape, a backslash or a control character.
bool UnsafePath(std::string_view path) {
  for (const char c : path) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would count
    // as control characters.
    if (c == '%' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  for (std::string_view segment : Split(path, '/')) {
    // Whole segments are compared, so a name such as a..b passes.
    if (segment == "." || segment == "..") return true;
  }
  return false;
}

// A 304 gets the same Cache-Control as a 200, which lets the browser's stored copy count as fresh
// for another maxAge seconds.
HttpResponse WithCaching(Answer a, int maxAge) {
  HttpResponse r;
  r.status = a.status;
  r.contentType = a.contentType;
  r.body = a.body;
  if (!a.etag.empty()) r.headers.push_back({"ETag", a.etag});
  if (a.status == 200 || a.status == 304) {
    r.headers.push_back({"Cache-Control", "public, max-age=" + std::to_string(maxAge)});
  } else {
    r.headers.push_back({"Cache-Control", "no-store"});
  }
  return r;
}

}  // namespace

std::optional<TileRequest> ParseTilePath(std::string_view path) {
  const std::vector<std::string_view> parts = Split(path, '/');
  // "", "tiles", map, layer, z, x, "y.png"
  if (parts.size() != 7 || !parts[0].empty() || parts[1] != "tiles") return std::nullopt;
  std::string_view last = parts[6];
  // Five characters are the least that leave one digit before ".png".
  if (last.size() < 5 || last.substr(last.size() - 4) != ".png") return std::nullopt;
  last.remove_suffix(4);
  TileRequest r;
  const auto map = ParseInteger(parts[2], false);
  const auto z = ParseInteger(parts[4], true);
  const auto x = ParseInteger(parts[5], false);
  const auto y = ParseInteger(parts[6].substr(0, parts[6].size() - 4), false);
  // The map, level and layer are checked against fixed sets; x and y are merely 0 to 9999999 here
  // and may lie beyond the map's edge.
  if (!map || !z || !x || !y || *map > 3 || *z < kMinZoomLevel || *z > kMaxZoomLevel) return std::nullopt;
  if (parts[3] == "terrain") {
    r.layer = Layer::kTerrain;
  } else if (parts[3] == "statics") {
    r.layer = Layer::kStatics;
  } else {
    return std::nullopt;
  }
  r.map = static_cast<int>(*map);
  r.zoom = static_cast<int>(*z);
  r.x = *x;
  r.y = *y;
  return r;
}

// The order matters: the method and the path's form are checked first, so the branches below see a
// GET or HEAD with a path that starts with a slash. A path that no branch takes falls through to
// the last 404.
HttpResponse Route(MapService& service, const HttpRequest& request, int maxAge) {
  if (request.method != "GET" && request.method != "HEAD") {
    HttpResponse r = Error(405, "method " + request.method + " is not allowed: only GET and HEAD");
    r.headers.push_back({"Allow", "GET, HEAD"});
    return r;
  }
  const std::string_view target = request.target;
  const std::size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  if (path.empty() || path[0] != '/' || UnsafePath(path)) return Error(400, "malformed path");

  std::string_view assetName;
  if (path == "/" || path == "/index.html") {
    assetName = "index.html";
  } else if (path.rfind("/assets/", 0) == 0) {
    assetName = path.substr(8);
    // The page has one address under the root; an empty name skips the asset branch, so
    // /assets/index.html ends as a 404, as does /assets/ itself.
    if (assetName == "index.html") assetName = {};
  }
  if (!assetName.empty()) {
    const PageAsset* asset = FindPageAsset(assetName);
    if (asset == nullptr) return Error(404, "no such asset");
    HttpResponse r;
    r.contentType = std::string(asset->contentType);
    r.body = std::make_shared<const std::string>(asset->bytes);
    r.headers.push_back({"Cache-Control", "public, max-age=" + std::to_string(maxAge)});
    return r;
  }
  if (path == "/api/maps") {
    HttpResponse r;
    r.body = std::make_shared<const std::string>(service.MapsJson());
    // no-cache lets a browser keep the list but makes it ask again before using it.
    r.headers.push_back({"Cache-Control", "no-cache"});
    return r;
  }
  if (path == "/api/height") {
    std::map<std::string_view, std::string_view> params;
    for (std::string_view pair : Split(query, '&')) {
      // A missing query arrives as one empty part; skipping it leads to the fuller message below.
      if (pair.empty()) continue;
      const std::size_t eq = pair.find('=');
      if (eq == std::string_view::npos) return Error(400, "malformed query: give map, x and y");
      const std::string_view name = pair.substr(0, eq);
      if (params.count(name) != 0) return Error(400, "parameter " + std::string(name) + " given twice");
      params[name] = pair.substr(eq + 1);
    }
    // Three distinct names that include map, x and y leave no room for an unknown parameter.
    if (params.size() != 3 || !params.count("map") || !params.count("x") || !params.count("y")) {
      return Error(400, "give exactly map, x and y, such as /api/height?map=0&x=1000&y=800");
    }
    // A minus sign is accepted for map too, so map=-1 gets the message about the range, not the
    // one about whole numbers.
    const auto map = ParseInteger(params["map"], true), x = ParseInteger(params["x"], true),
               y = ParseInteger(params["y"], true);
    if (!map || !x || !y) return Error(400, "map, x and y must be whole numbers");
    if (*map < 0 || *map > 3) return Error(400, "map must be 0, 1, 2 or 3");
    return WithCaching(service.Height(static_cast<int>(*map), static_cast<int>(*x), static_cast<int>(*y), request.ifNoneMatch),
                       maxAge);
  }
  if (path.rfind("/tiles/", 0) == 0) {
    const std::optional<TileRequest> tile = ParseTilePath(path);
    if (!tile) return Error(404, "no such tile: give /tiles/{map 0..3}/{terrain|statics}/{z -4..8}/{x}/{y}.png");
    return WithCaching(service.Tile(*tile, request.ifNoneMatch), maxAge);
  }
  return Error(404, "no such path");
}

// Skipping Route's path check loses nothing for a tile: ParseTilePath accepts just fixed words and
// integers, so no escape or dot segment can match. A tile path it refuses goes on to Route, which
// answers 404.
std::optional<HttpResponse> RouteQuick(MapService& service, const HttpRequest& request, int maxAge) {
  if ((request.method == "GET" || request.method == "HEAD") && request.target.rfind("/tiles/", 0) == 0 &&
      request.target.find('?') == std::string::npos) {
    if (const std::optional<TileRequest> tile = ParseTilePath(request.target)) {
      std::optional<Answer> quick = service.QuickTile(*tile, request.ifNoneMatch);
      if (!quick) return std::nullopt;
      return WithCaching(std::move(*quick), maxAge);
    }
  }
  return Route(service, request, maxAge);
}

}  // namespace orvane::web
