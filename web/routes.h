#pragma once
// What each URL of orvane-serve answers: the page and its assets, the
// tiles, the map list and heights; any other method 405, any other path
// 404, every error a JSON object {"error": "..."}.

#include <optional>
#include <string>
#include <string_view>

#include "web/http_server.h"
#include "web/map_service.h"

namespace orvane::web {

// "/tiles/{map}/{layer}/{z}/{x}/{y}.png" as a request, or nothing when the
// path is not of that form or names no map, layer or level.
std::optional<TileRequest> ParseTilePath(std::string_view path);

HttpResponse Route(MapService& service, const HttpRequest& request, int maxAgeSeconds);
// Route's answer when it needs no composing; nothing for a tile to compose.
std::optional<HttpResponse> RouteQuick(MapService& service, const HttpRequest& request, int maxAgeSeconds);

}  // namespace orvane::web
