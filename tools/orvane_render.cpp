// orvane-render: paints the map control into a PNG, driving it only through
// its automation members as a host would, inside the headless container.
//
//   orvane-render --client DIR --map 2 --center 1000,800 --zoom 1 --statics -o map.png
//   orvane-render --client DIR --height 1000,800
//   orvane-render --height 1000,800      (the client the registry names)

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "base/text.h"
#include "mapcontrol/framework/headless/headless_container.h"
#include "mapcontrol/host/orvane_ctrl.h"

namespace {

using orvane::HeadlessContainer;
using orvane::Variant;

// A comma-separated list of exactly `count` integers (decimal or 0x hex).
std::optional<std::vector<long long>> ParseIntegers(const std::string& text, std::size_t count) {
  std::vector<long long> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(item.c_str(), &end, 0);
    if (end == nullptr || *end != '\0') return std::nullopt;
    values.push_back(value);
  }
  if (!text.empty() && text.back() == ',') return std::nullopt;
  if (values.size() != count) return std::nullopt;
  return values;
}

// CLI11 validator for a list of `count` integers within [lo, hi].
CLI::Validator IntegerList(std::size_t count, long long lo, long long hi, const std::string& what) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const auto values = ParseIntegers(text, count);
        if (!values) return "expected " + what;
        for (long long v : *values) {
          if (v < lo || v > hi) {
            return "value " + std::to_string(v) + " out of range " + std::to_string(lo) + ".." +
                   std::to_string(hi) + " in " + what;
          }
        }
        return {};
      },
      what);
}

std::int16_t I16(long long v) { return static_cast<std::int16_t>(v); }

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvane-render: %s\n", message.c_str());
  return 2;
}

bool Check(orvane::HRESULT hr, const char* member, std::string& error) {
  if (orvane::Failed(hr)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    error = std::string("the control refused ") + member + " (" + code + ")";
    return false;
  }
  return true;
}

int Render(int argc, char** argv) {
  CLI::App app{"Paints a map of a game client into a PNG through the Orvane control."};
  std::string client;
  int map = 0;
  std::string center;
  int zoom = 0;
  bool statics = false;
  std::string size = "640x480";
  std::vector<std::string> objects;
  std::vector<std::string> rects;
  std::vector<std::string> heights;
  std::string output;

  app.add_option("--client", client,
                 "Client directory (SetClientPath); default the one the control finds in the "
                 "registry (on POSIX a Wine prefix's: $WINEPREFIX, else ~/.wine)");
  app.add_option("--map", map, "Map number (MapFile)")->check(CLI::Range(0, 3))->capture_default_str();
  app.add_option("--center", center, "Centre cell X,Y (SetCenter); default the map's middle")
      ->check(IntegerList(2, 0, 32767, "X,Y"));
  app.add_option("--zoom", zoom, "Zoom level -4..8 (ZoomLevel)")->check(CLI::Range(-4, 8))->capture_default_str();
  app.add_flag("--statics", statics, "Draw static objects (DrawStatics)");
  app.add_option("--size", size, "Control size WxH in pixels")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            int w = 0, h = 0;
            char x = 0, rest = 0;
            if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X'))
              return "expected WxH, such as 1024x768";
            if (w < 1 || h < 1 || w > 16384 || h > 16384) return "width and height must be 1..16384";
            return {};
          },
          "WxH"))
      ->capture_default_str();
  app.add_option("--object", objects,
                 "Marker X,Y,TYPE,SIZE,COLOR (AddDrawObject); TYPE 1 cross, 2 square, 3 diamond, "
                 "4 pixel, 5 circle, 6 triangle; COLOR 0x00BBGGRR; repeatable")
      ->check(IntegerList(5, -2147483647LL - 1, 2147483647LL, "X,Y,TYPE,SIZE,COLOR"));
  app.add_option("--rect", rects,
                 "Rectangle X,Y,W,H,MODE,COLOR (AddDrawRect); MODE 0 filled, 1 OR-ed, 2 outline; "
                 "COLOR 0x00BBGGRR; repeatable")
      ->check(IntegerList(6, -2147483647LL - 1, 2147483647LL, "X,Y,W,H,MODE,COLOR"));
  app.add_option("--height", heights, "Print the terrain height of cell X,Y (GetMapHeight); repeatable")
      ->check(IntegerList(2, -32768, 32767, "X,Y"));
  app.add_option("-o,--output", output, "PNG file to write");
  CLI11_PARSE(app, argc, argv);

  if (output.empty() && heights.empty()) {
    std::fprintf(stderr, "orvane-render: nothing to do: give -o FILE.png, --height X,Y or both\n");
    return 1;
  }
  // Values a 16-bit or 32-bit automation argument cannot carry are refused
  // here; values it carries go to the control, which judges them itself.
  for (const std::string& o : objects) {
    const auto v = *ParseIntegers(o, 5);
    for (int i = 0; i < 4; ++i) {
      if (v[i] < -32768 || v[i] > 32767) {
        std::fprintf(stderr, "orvane-render: --object %s: X, Y, TYPE and SIZE must fit 16 bits\n", o.c_str());
        return 1;
      }
    }
  }
  for (const std::string& r : rects) {
    const auto v = *ParseIntegers(r, 6);
    for (int i = 0; i < 5; ++i) {
      if (v[i] < -32768 || v[i] > 32767) {
        std::fprintf(stderr, "orvane-render: --rect %s: X, Y, W, H and MODE must fit 16 bits\n", r.c_str());
        return 1;
      }
    }
  }
  int width = 0, height = 0;
  char x = 0;
  std::sscanf(size.c_str(), "%d%c%d", &width, &x, &height);

  HeadlessContainer host(std::make_unique<orvane::COrvaneCtrl>(), width, height);
  std::string error;
  if (client.empty()) {
    // The control has read the registry while it was created.
    client = orvane::base::Utf16ToUtf8(
        static_cast<orvane::COrvaneCtrl&>(host.control()).clientDirectory());
    if (client.empty()) {
      return Fail("no client is registered (on POSIX in the Wine prefix $WINEPREFIX, else ~/.wine); "
                  "give --client DIR");
    }
    std::fprintf(stderr, "orvane-render: using the client in %s\n", client.c_str());
  } else if (!Check(host.Call(u"SetClientPath", {Variant::Str(orvane::base::Utf8ToUtf16(client))}),
                    "SetClientPath", error)) {
    return Fail(error);
  }
  if (!Check(host.Put(u"MapFile", Variant::I2(I16(map))), "MapFile", error)) return Fail(error);
  if (!center.empty()) {
    const auto c = *ParseIntegers(center, 2);
    if (!Check(host.Call(u"SetCenter", {Variant::I2(I16(c[0])), Variant::I2(I16(c[1]))}), "SetCenter", error))
      return Fail(error);
    Variant cx, cy;
    host.Get(u"xCenter", &cx);
    host.Get(u"yCenter", &cy);
    if (cx.GetI2() != c[0] || cy.GetI2() != c[1]) {
      std::fprintf(stderr, "orvane-render: --center %s lies outside map %d\n", center.c_str(), map);
      return 1;
    }
  }
  if (!Check(host.Put(u"ZoomLevel", Variant::I2(I16(zoom))), "ZoomLevel", error) ||
      !Check(host.Put(u"DrawStatics", Variant::Bool(statics)), "DrawStatics", error)) {
    return Fail(error);
  }
  for (const std::string& o : objects) {
    const auto v = *ParseIntegers(o, 5);
    Variant index;
    if (!Check(host.Call(u"AddDrawObject", {Variant::I2(I16(v[0])), Variant::I2(I16(v[1])),
                                            Variant::I2(I16(v[2])), Variant::I2(I16(v[3])),
                                            Variant::I4(static_cast<std::int32_t>(v[4]))},
                         &index),
               "AddDrawObject", error))
      return Fail(error);
    if (index.GetI4() == -1) {
      std::fprintf(stderr, "orvane-render: the control rejected --object %s (X, Y >= 0, TYPE and SIZE 0..255, COLOR 0..0xFFFFFF)\n", o.c_str());
      return 1;
    }
  }
  for (const std::string& r : rects) {
    const auto v = *ParseIntegers(r, 6);
    Variant index;
    if (!Check(host.Call(u"AddDrawRect", {Variant::I2(I16(v[0])), Variant::I2(I16(v[1])),
                                          Variant::I2(I16(v[2])), Variant::I2(I16(v[3])),
                                          Variant::I2(I16(v[4])),
                                          Variant::I4(static_cast<std::int32_t>(v[5]))},
                         &index),
               "AddDrawRect", error))
      return Fail(error);
    if (index.GetI4() == -1) {
      std::fprintf(stderr, "orvane-render: the control rejected --rect %s (X, Y, W, H, MODE >= 0, COLOR 0..0xFFFFFF)\n", r.c_str());
      return 1;
    }
  }
  for (const std::string& cell : heights) {
    const auto v = *ParseIntegers(cell, 2);
    Variant result;
    if (!Check(host.Call(u"GetMapHeight", {Variant::I2(I16(v[0])), Variant::I2(I16(v[1]))}, &result),
               "GetMapHeight", error))
      return Fail(error);
    std::printf("height %lld,%lld: %d\n", v[0], v[1], result.GetI2());
  }
  if (output.empty()) return 0;

  orvane::platform::MemoryDeviceContext dc(width, height);
  host.Paint(dc);
  if (dc.blitCount() == 0) {
    // Instead of a black image, the file the control could not do without.
    const auto& ctrl = static_cast<const orvane::COrvaneCtrl&>(host.control());
    // With every file opened, only the frame itself can have failed.
    const orvane::base::Status& failure = ctrl.LastFailure();
    return Fail("nothing was drawn of map " + std::to_string(map) + ": " +
                (failure.ok() ? std::string("not enough memory for a frame of ") + size
                              : orvane::base::Utf16ToUtf8(failure.ToString())));
  }
  // The context holds blue, green, red; PNG wants red, green, blue.
  std::vector<std::uint8_t> rgb(dc.bgr().size());
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = dc.bgr()[i + 2];
    rgb[i + 1] = dc.bgr()[i + 1];
    rgb[i + 2] = dc.bgr()[i];
  }
  if (!stbi_write_png(output.c_str(), width, height, 3, rgb.data(), width * 3)) {
    return Fail("cannot write " + output);
  }
  std::printf("%s\n", output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The frame, the device context and the PNG rows of a large --size can
  // each be hundreds of megabytes.
  try {
    return Render(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory for an image of the size asked for (--size)");
  }
}
