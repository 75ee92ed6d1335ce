#pragma once
// The page and its assets, built into the server: the page's own files and
// Leaflet's from the npm package pinned by web/page/package-lock.json. No
// path of a request reaches the file system: a name is one of these or
// nothing.

#include <cstddef>
#include <string_view>

namespace orvane::web {

struct PageAsset {
  std::string_view name;  // "index.html", "leaflet.js", ...
  std::string_view contentType;
  std::string_view bytes;
};

// The asset of that exact name, or null.
const PageAsset* FindPageAsset(std::string_view name);
// All of them, index.html first.
std::size_t PageAssetCount();
const PageAsset& PageAssetAt(std::size_t i);

}  // namespace orvane::web
