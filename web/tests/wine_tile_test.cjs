// orvane-serve.exe under Wine answers a tile whose pixels equal those of
// the native server on the same client.
//
//   node wine_tile_test.cjs --wine "wine-run.sh PREFIX win64" --exe orvane-serve.exe \
//     --native orvane-serve --client FULL-CLIENT --out DIR
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
if (!fs.existsSync(args.native)) {
  console.log("the native build (" + args.native + ") is needed: build the native preset first");
  process.exit(77);
}
fs.rmSync(args.out, { recursive: true, force: true });
fs.mkdirSync(args.out, { recursive: true });
// The full-size synthetic client of this build tree, which both servers read.
const client = args.client;

function start(command, clientArg) {
  return new Promise((resolve, reject) => {
    const child = spawn(command[0], command.slice(1).concat(["--client", clientArg, "--listen", "127.0.0.1:0", "--threads", "2"]),
                        { stdio: ["ignore", "pipe", "inherit"] });
    let text = "";
    const timer = setTimeout(() => reject(new Error("no URL within 120 s: " + text)), 120000);
    child.stdout.on("data", (d) => {
      text += d;
      const m = text.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve({ child, url: m[0] });
      }
    });
    child.on("exit", (code) => reject(new Error(command.join(" ") + " ended with " + code + ": " + text)));
  });
}

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, body: Buffer.concat(chunks), type: res.headers["content-type"] }));
    }).on("error", reject);
  });
}

// The RGB pixels of a PNG, by ImageMagick.
function pixels(file) {
  return execFileSync("convert", [file, "-depth", "8", "rgb:-"], { maxBuffer: 1 << 24 });
}

async function main() {
  let failed = 0, passed = 0;
  const windowsClient = "Z:" + client.replace(/\//g, "\\");
  const native = await start([args.native], client);
  const wine = await start(args.wine.split(" ").concat([args.exe]), windowsClient);
  try {
    for (const tile of ["tiles/2/statics/0/1/1.png", "tiles/0/terrain/-4/1/0.png", "tiles/3/statics/3/40/33.png"]) {
      const a = await get(native.url + tile), b = await get(wine.url + tile);
      const name = tile.replace(/\//g, "_");
      fs.writeFileSync(path.join(args.out, "native_" + name), a.body);
      fs.writeFileSync(path.join(args.out, "wine_" + name), b.body);
      const pa = pixels(path.join(args.out, "native_" + name)), pb = pixels(path.join(args.out, "wine_" + name));
      const ok = a.status === 200 && b.status === 200 && b.type === "image/png" && pa.length === 256 * 256 * 3 && pa.equals(pb);
      console.log((ok ? "ok   " : "FAIL ") + tile + ": the Windows server's pixels equal the native server's");
      ok ? passed++ : failed++;
    }
  } finally {
    native.child.kill("SIGTERM");
    wine.child.kill("SIGTERM");
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.log("FAIL " + e.stack);
  process.exit(1);
});
