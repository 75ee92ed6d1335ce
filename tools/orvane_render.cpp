// orvane-render: paints the map control into a PNG, driving it only through
// its automation members as a host would, inside the headless container.
// The options make one render::Request; the library does the rest.
//
//   orvane-render --client DIR --map 2 --center 1000,800 --zoom 1 --statics -o map.png
//   orvane-render --client DIR --height 1000,800
//   orvane-render --height 1000,800      (the client the registry names)

#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/text.h"
#include "tools/render/render_request.h"

namespace {

namespace render = orvane::render;

// The values of a comma-separated list of `count` integers, or a
// ValidationError naming the form `what` that was expected.
std::vector<long long> Integers(const char* option, const std::string& text, std::size_t count,
                                const std::string& what) {
  const auto values = render::ParseIntegerList(text, count);
  if (!values) throw CLI::ValidationError(option, "expected " + what);
  return *values;
}

int Report(const render::Outcome& outcome) {
  std::fprintf(stderr, "orvane-render: %s\n", outcome.message.c_str());
  return outcome.exitCode();
}

int Run(int argc, char** argv) {
  CLI::App app{"Paints a map of a game client into a PNG through the Orvane control."};
  app.footer(render::FailureKindsHelp());
  render::Request request;
  std::string client, output;
  // Repeatable options go into the request as each is read; CLI11 also
  // keeps their texts here.
  std::vector<std::string> objectTexts, rectTexts, heightTexts;

  app.add_option("--client", client,
                 "Client directory (SetClientPath); default the one the control finds in the "
                 "registry (on POSIX a Wine prefix's: $WINEPREFIX, else ~/.wine)");
  // The two ranges a person mistypes most are told at once, in the parser's
  // words; render::Validate judges every value again.
  app.add_option("--map", request.map, "Map number (MapFile)")->check(CLI::Range(0, 3))->capture_default_str();
  app.add_option_function<std::string>(
      "--center",
      [&](const std::string& text) {
        const auto v = Integers("--center", text, 2, "X,Y");
        request.center = render::Cell{v[0], v[1]};
      },
      "Centre cell X,Y (SetCenter); default the map's middle");
  app.add_option("--zoom", request.zoom, "Zoom level -4..8 (ZoomLevel)")->check(CLI::Range(-4, 8))->capture_default_str();
  app.add_flag("--statics", request.statics, "Draw static objects (DrawStatics)");
  app.add_option_function<std::string>(
         "--size",
         [&](const std::string& text) {
           int w = 0, h = 0;
           char x = 0, rest = 0;
           if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X'))
             throw CLI::ValidationError("--size", "expected WxH, such as 1024x768");
           request.width = w;
           request.height = h;
         },
         "Control size WxH in pixels, each 1.." + std::to_string(render::kMaxSide) + " (default 640x480)");
  app.add_option("--object", objectTexts,
                 "Marker X,Y,TYPE,SIZE,COLOR (AddDrawObject); TYPE 1 cross, 2 square, 3 diamond, "
                 "4 pixel, 5 circle, 6 triangle; COLOR 0x00BBGGRR; repeatable")
      ->each([&](const std::string& text) {
        const auto v = Integers("--object", text, 5, "X,Y,TYPE,SIZE,COLOR");
        request.markers.push_back({v[0], v[1], v[2], v[3], v[4]});
      });
  app.add_option("--rect", rectTexts,
                 "Rectangle X,Y,W,H,MODE,COLOR (AddDrawRect); MODE 0 filled, 1 OR-ed, 2 outline; "
                 "COLOR 0x00BBGGRR; repeatable")
      ->each([&](const std::string& text) {
        const auto v = Integers("--rect", text, 6, "X,Y,W,H,MODE,COLOR");
        request.rectangles.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
      });
  app.add_option("--height", heightTexts, "Print the terrain height of cell X,Y (GetMapHeight); repeatable")
      ->each([&](const std::string& text) {
        const auto v = Integers("--height", text, 2, "X,Y");
        request.heights.push_back({v[0], v[1]});
      });
  bool wholeMap = false;
  auto* whole = app.add_flag("--whole-map", wholeMap,
                             "The whole map at the zoom level, its picture as large as that needs (one pixel a "
                             "cell at zoom 0), painted in tiles");
  whole->excludes("--center")->excludes("--size");
  app.add_option("-o,--output", output, "PNG file to write");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help is a success; every refused option is a bad request.
    const int code = app.exit(e);
    return code == 0 ? 0 : static_cast<int>(render::FailureKind::kBadRequest);
  }

  if (output.empty() && request.heights.empty()) {
    std::fprintf(stderr, "orvane-render: nothing to do: give -o FILE.png, --height X,Y or both\n");
    return static_cast<int>(render::FailureKind::kBadRequest);
  }
  request.client = orvane::base::Utf8ToUtf16(client);
  request.output = orvane::base::Utf8ToUtf16(output);
  request.paint = !output.empty();

  render::Rendering rendering;
  if (wholeMap && !output.empty()) request.paint = false;
  render::Outcome outcome = request.paint || !request.heights.empty() ? render::Execute(request, rendering)
                                                                      : render::Outcome{};
  if (outcome && wholeMap && !output.empty()) {
    outcome = render::ExecuteRegion(request, render::WholeMap(request.map));
  }
  if (client.empty() && !rendering.client.empty()) {
    std::fprintf(stderr, "orvane-render: using the client in %s\n",
                 orvane::base::Utf16ToUtf8(rendering.client).c_str());
  }
  for (const render::HeightAnswer& answer : rendering.heights) {
    std::printf("height %lld,%lld: %d\n", answer.cell.x, answer.cell.y, answer.height);
  }
  if (!outcome) {
    if (outcome.kind == render::FailureKind::kCannotRead && rendering.client.empty()) {
      return Report({outcome.kind, outcome.message + "; give --client DIR"});
    }
    return Report(outcome);
  }
  if (!output.empty()) std::printf("%s\n", output.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
