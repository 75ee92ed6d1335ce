// The page in a real browser: Debian's chromium, driven by playwright-core
// (from the lock file; it downloads no browser), against orvane-serve on a
// synthetic client over 127.0.0.1, and against the static export of the
// same client served by a plain static server. Screenshots go to --out.
//
//   node browser_test.cjs --serve orvane-serve --render orvane-render \
//     --client FULL-CLIENT --modules DIR/node_modules --out DIR [--chromium PATH]
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const { chromium } = require(path.join(args.modules, "playwright-core"));
const browserPath = args.chromium || "/usr/lib/chromium/chromium";
const out = args.out;
fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) passed++; else failed++;
  console.log((ok ? "ok   " : "FAIL ") + what);
}

// The full-size synthetic client of --client without the files of map 3:
// hard links to its other files (copies where links fail), so that the
// shared client itself stays whole.
const client = path.join(out, "client");
fs.mkdirSync(client);
for (const f of fs.readdirSync(args.client)) {
  if (["map3.mul", "staidx3.mul", "statics3.mul"].includes(f)) continue;
  try {
    fs.linkSync(path.join(args.client, f), path.join(client, f));
  } catch {
    fs.copyFileSync(path.join(args.client, f), path.join(client, f));
  }
}

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(args.serve, ["--client", client, "--listen", "127.0.0.1:0", "--threads", "2"], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    let text = "";
    child.stdout.on("data", (d) => {
      text += d;
      const m = text.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) resolve({ child, url: m[0] });
    });
    child.on("exit", (code) => reject(new Error("orvane-serve ended with " + code + ": " + text)));
  });
}

// A plain static file server of `root`, as any web host would be.
function startStatic(root) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png", ".json": "application/json" };
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(req.url.split("?")[0]).replace(/\/$/, "/index.html");
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, url: "http://127.0.0.1:" + server.address().port + "/" })));
}

async function waitForTiles(page) {
  await page.waitForFunction(() => window.orvanePage && window.orvanePage.ready);
  await page.waitForFunction(() => {
    const tiles = [...document.querySelectorAll("img.leaflet-tile")];
    return tiles.length > 0 && tiles.every((t) => t.complete && t.classList.contains("leaflet-tile-loaded"));
  }, null, { timeout: 30000 });
  await page.waitForTimeout(150);
}

// Compares the map area of a screenshot with the tiles' own pixels: every
// third pixel of every tile shown at the current level, away from the zoom
// buttons and markers. Returns [compared, differing].
async function compareWithTiles(page, name) {
  const shot = await page.locator("#map").screenshot({ path: path.join(out, name + ".png") });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const mapBox = document.getElementById("map").getBoundingClientRect();
    const canvas = document.createElement("canvas");
    canvas.width = img.width;
    canvas.height = img.height;
    const g = canvas.getContext("2d", { willReadFrequently: true });
    g.drawImage(img, 0, 0);
    const screen = g.getImageData(0, 0, img.width, img.height).data;
    const z = window.orvanePage.leaflet.getZoom();
    let compared = 0, differing = 0;
    for (const tile of document.querySelectorAll("img.leaflet-tile-loaded")) {
      const m = tile.src.match(/\/tiles\/\d\/\w+\/(-?\d+)\/\d+\/\d+\.png$/);
      if (!m || +m[1] !== z) continue;
      const bitmap = await createImageBitmap(await (await fetch(tile.src)).blob());
      const c = document.createElement("canvas");
      c.width = 256;
      c.height = 256;
      const cg = c.getContext("2d", { willReadFrequently: true });
      cg.drawImage(bitmap, 0, 0);
      const pixels = cg.getImageData(0, 0, 256, 256).data;
      const r = tile.getBoundingClientRect();
      for (let y = 0; y < 256; y += 3) {
        for (let x = 0; x < 256; x += 3) {
          const sx = Math.round(r.left - mapBox.left) + x, sy = Math.round(r.top - mapBox.top) + y;
          if (sx < 0 || sy < 0 || sx >= img.width || sy >= img.height) continue;
          if (sx < 60 && sy < 90) continue;  // the zoom buttons
          const a = (sy * img.width + sx) * 4, b = (y * 256 + x) * 4;
          compared++;
          if (screen[a] !== pixels[b] || screen[a + 1] !== pixels[b + 1] || screen[a + 2] !== pixels[b + 2]) {
            differing++;
            if (differing < 6) console.log("differs at " + sx + "," + sy + ": " + [screen[a], screen[a + 1], screen[a + 2]] + " vs " + [pixels[b], pixels[b + 1], pixels[b + 2]] + " tile " + tile.src + " rect " + r.left + "," + r.top);
          }
        }
      }
    }
    return [compared, differing];
  }, shot.toString("base64"));
}

async function expectTiles(page, name) {
  await waitForTiles(page);
  const [compared, differing] = await compareWithTiles(page, name);
  check(compared > 20000 && differing === 0, `${name}: the map area equals the tiles (${compared} pixels compared, ${differing} differ)`);
}

const hashOf = (page) => page.evaluate(() => location.hash);

async function main() {
  const { child, url } = await startServer();
  const browser = await chromium.launch({ executablePath: browserPath, args: ["--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu"] });
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 700 }, deviceScaleFactor: 1 });
    await page.goto(url + "#map=2&z=0&x=1152&y=800");
    await expectTiles(page, "map2-zoom0");

    // The statics toggle.
    await page.check("#statics");
    await expectTiles(page, "map2-zoom0-statics");
    check((await hashOf(page)).includes("statics=1"), "the statics toggle is in the permalink");
    check((await page.evaluate(() => [...document.querySelectorAll("img.leaflet-tile")].every((t) => t.src.includes("/statics/")))),
          "with statics every tile comes from the statics layer");

    // The pointer's cell and height, against orvane-render --height.
    const tile = await page.evaluate(() => {
      const t = [...document.querySelectorAll("img.leaflet-tile-loaded")].find((t) => {
        const r = t.getBoundingClientRect(), m = document.getElementById("map").getBoundingClientRect();
        return r.left > m.left + 100 && r.top > m.top + 100 && r.right < m.right - 50 && r.bottom < m.bottom - 50;
      }) || document.querySelector("img.leaflet-tile-loaded");
      const r = t.getBoundingClientRect();
      const m = t.src.match(/\/(\d+)\/(\d+)\.png$/);
      return { left: r.left, top: r.top, tx: +m[1], ty: +m[2] };
    });
    const px = 37, py = 91;
    await page.mouse.move(tile.left + px + 0.5, tile.top + py + 0.5);
    const cellX = tile.tx * 256 + px, cellY = tile.ty * 256 + py;
    await page.waitForFunction((t) => document.getElementById("status").textContent.startsWith(t) &&
                                      /height -?\d+$/.test(document.getElementById("status").textContent),
                               `cell ${cellX}, ${cellY}`, { timeout: 10000 }).catch(() => {});
    const status = await page.textContent("#status");
    const rendered = execFileSync(args.render, ["--client", client, "--map", "2", "--height", `${cellX},${cellY}`]).toString();
    const height = rendered.match(/: (-?\d+)/)[1];
    check(status === `cell ${cellX}, ${cellY}  height ${height}`, `the status line under the pointer: "${status}", orvane-render says ${height}`);

    // Go to.
    await page.fill("#goto-x", "1000");
    await page.fill("#goto-y", "800");
    await page.click("#goto button");
    await page.waitForTimeout(300);
    check((await hashOf(page)).includes("x=1000&y=800"), "Go to 1000, 800 puts the view there: " + (await hashOf(page)));

    // A marker by a click, kept in the permalink and restored by a reload.
    const box = await page.locator("#map").boundingBox();
    await page.mouse.click(box.x + 500, box.y + 350);
    await page.waitForTimeout(200);
    const markerText = await page.textContent("#markers li");
    const hash = await hashOf(page);
    check(/markers=\d+,\d+/.test(hash), "the marker is in the permalink: " + hash);
    await page.reload();
    await waitForTiles(page);
    check((await page.textContent("#markers li")) === markerText, `the marker is restored after a reload: ${markerText}`);
    await page.screenshot({ path: path.join(out, "marker-after-reload.png") });
    await page.click("#markers .remove-marker");
    check((await page.locator("#markers li").count()) === 0 && !(await hashOf(page)).includes("markers="), "the marker is removed");

    // Keyboard: arrows pan, + zooms in.
    await page.focus("#map");
    const before = await hashOf(page);
    await page.keyboard.press("ArrowRight");
    await page.waitForTimeout(500);
    const panned = await hashOf(page);
    check(panned !== before && +panned.match(/x=(\d+)/)[1] > +before.match(/x=(\d+)/)[1], "the right arrow pans east");
    await page.keyboard.press("+");
    await page.waitForTimeout(600);
    check((await hashOf(page)).includes("z=1"), "+ zooms in: " + (await hashOf(page)));
    await expectTiles(page, "map2-zoom1-statics");

    // Switching maps.
    await page.selectOption("#map-select", "0");
    await expectTiles(page, "map0");
    check((await hashOf(page)).startsWith("#map=0"), "the map selector switches to map 0");

    // A map without files says so.
    check((await page.textContent("#map-select option[value='3']")).includes("unavailable"), "map 3 is listed as unavailable");
    await page.selectOption("#map-select", "3");
    await page.waitForTimeout(300);
    const message = await page.textContent("#message");
    check(await page.isVisible("#message") && /Map 3 is unavailable: .*map3\.mul/.test(message), "map 3 shows why: " + message);
    await page.screenshot({ path: path.join(out, "map3-unavailable.png") });
    check((await page.locator("img.leaflet-tile").count()) === 0, "no black tiles are shown for map 3");

    // The static export of the same client, from a plain static server.
    const site = path.join(out, "site");
    execFileSync(args.serve, ["--client", client, "--export", site, "--maps", "2", "--levels", "-1..1", "--threads", "2"]);
    const { server, url: siteUrl } = await startStatic(site);
    try {
      const exported = await browser.newPage({ viewport: { width: 1000, height: 700 }, deviceScaleFactor: 1 });
      await exported.goto(siteUrl + "#map=2&z=0&x=1152&y=800&statics=1");
      await expectTiles(exported, "export-map2-zoom0-statics");
      await exported.mouse.move(400, 300);
      await exported.waitForTimeout(300);
      check((await exported.textContent("#status")).endsWith("height unavailable"), "the export shows heights as unavailable");
      check((await exported.textContent("#map-select option[value='0']")).includes("unavailable"), "the export lists the maps it left out as unavailable");
    } finally {
      server.close();
    }
  } finally {
    await browser.close();
    child.kill("SIGTERM");
  }
  const code = await new Promise((resolve) => (child.exitCode !== null ? resolve(child.exitCode) : child.on("exit", (c) => resolve(c))));
  check(code === 0, "orvane-serve stops cleanly on SIGTERM (exit status " + code + ")");
}

main()
  .catch((e) => {
    console.log("FAIL " + (e && e.stack ? e.stack : e));
    failed++;
  })
  .finally(() => {
    console.log(`${passed} passed, ${failed} failed`);
    fs.rmSync(client, { recursive: true, force: true });
    process.exit(failed ? 1 : 0);
  });
