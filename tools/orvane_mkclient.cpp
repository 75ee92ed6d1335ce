// orvane-mkclient DIR: writes a complete synthetic client directory (four
// maps at full size, statics, difference files, radar colours) for demos and
// benchmarks. The same seed always gives the same files. With --packed the
// map files are written as the packed containers of current clients; with
// --current the whole layout is a current client's (packed map files only,
// map 1 with files and a world of its own, no difference files). With
// --from PLAIN, the plain client of the same seed, what it holds is taken
// from there instead of being generated again: its map files are packed,
// its other files linked.

#include <chrono>
#include <cstdio>
#include <string>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "tools/synthetic_client/synthetic_client.h"

int main(int argc, char** argv) {
  CLI::App app{"Writes a synthetic game client directory."};
  std::string directory;
  std::uint32_t seed = 1;
  bool quiet = false;
  bool packed = false;
  bool current = false;
  std::string plainClient;
  app.add_option("DIR", directory, "Directory to write the client files into (created if missing)")
      ->required();
  app.add_option("--seed", seed, "Seed of the generated world")->capture_default_str();
  app.add_flag("-q,--quiet", quiet, "Print no progress");
  app.add_flag("--packed", packed,
               "Write the map files as map<N>LegacyMUL.uop containers, as current clients have them");
  app.add_flag("--current", current,
               "Write a current client's layout: map0..3LegacyMUL.uop only, staidx<N>.mul and statics<N>.mul "
               "for N = 0..3 (map 1 its own world), radarcol.mul, no difference files")
      ->excludes("--packed");
  app.add_option("--from", plainClient,
                 "Take what the client holds from PLAIN, the complete client written with the same seed and "
                 "neither --packed nor --current: its map files packed, its other files hard links to PLAIN's "
                 "(copies where links fail)");
  CLI11_PARSE(app, argc, argv);

  const auto start = std::chrono::steady_clock::now();
  orvane::tools::SyntheticClient client(seed);
  // The progress line is rewritten in place, which only a terminal shows as
  // one line; into a log or a pipe only the closing line goes.
  const bool showProgress = !quiet && isatty(fileno(stderr));
  int shownPercent = -1;
  std::string shownStep;
  const auto progress = [&](std::string_view step, double fraction) {
    const int percent = static_cast<int>(fraction * 100.0 + 0.5);
    if (!showProgress || (percent == shownPercent && step == shownStep)) return;
    shownPercent = percent;
    shownStep = step;
    std::fprintf(stderr, "\r[%3d%%] %-16.*s", percent, static_cast<int>(step.size()), step.data());
    std::fflush(stderr);
  };
  using Form = orvane::tools::SyntheticClient::MapFileForm;
  const Form form = current ? Form::kCurrent : packed ? Form::kPacked : Form::kPlain;
  const bool written =
      plainClient.empty() ? client.Write(directory, progress, form) : client.WriteFrom(plainClient, directory, form);
  if (showProgress) std::fputc('\n', stderr);
  if (!written) {
    std::fprintf(stderr, "orvane-mkclient: cannot write the client files into %s\n", directory.c_str());
    return 1;
  }
  if (!quiet) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "Wrote a synthetic client (seed %u%s) into %s in %.1f s\n",
                 static_cast<unsigned>(seed),
                 current ? ", a current client's layout" : packed ? ", packed map files" : "", directory.c_str(),
                 seconds);
  }
  return 0;
}
