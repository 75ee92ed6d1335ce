// The page of orvane-serve: a Leaflet map of the client's maps, tiles from
// tiles/{map}/{layer}/{z}/{x}/{y}.png, heights from api/height (not in a
// static export). The view and the markers live in the URL's hash.
(function () {
  "use strict";
  var TILE = 256;
  var mapsInfo = null;
  var state = { map: 0, z: 0, x: 0, y: 0, statics: false, markers: [] };
  var leaflet = null, layer = null, markerLayer = null, bounds = null;
  var select = document.getElementById("map-select");
  var staticsBox = document.getElementById("statics");
  var statusLine = document.getElementById("status");
  var message = document.getElementById("message");
  var markerList = document.getElementById("markers");
  var heightTimer = null, heightSeq = 0, applyingHash = false;
  // The cell the page last centred the view on itself: the view's centre
  // lies within a pixel of it, which far out or close in is not the cell.
  var intended = null;

  // A cell (x, y) is the point (x, y) of the map's whole image at zoom 0.
  function toLatLng(x, y) { return L.latLng(-y, x); }
  function toCell(latlng) { return { x: Math.floor(latlng.lng), y: Math.floor(-latlng.lat) }; }

  function parseHash() {
    var out = {};
    location.hash.replace(/^#/, "").split("&").forEach(function (part) {
      var kv = part.split("=");
      if (kv.length === 2) out[decodeURIComponent(kv[0])] = decodeURIComponent(kv[1]);
    });
    return out;
  }

  function writeHash() {
    if (applyingHash || !leaflet) return;
    var c = toCell(leaflet.getCenter());
    if (intended && Math.abs(intended.x - c.x) <= 1 && Math.abs(intended.y - c.y) <= 1) c = intended;
    var parts = ["map=" + state.map, "z=" + leaflet.getZoom(), "x=" + c.x, "y=" + c.y];
    if (state.statics) parts.push("statics=1");
    if (state.markers.length) parts.push("markers=" + state.markers.map(function (m) { return m.x + "," + m.y; }).join(";"));
    history.replaceState(null, "", "#" + parts.join("&"));
  }

  function info(n) { return mapsInfo.maps[n]; }

  function clampCell(n, x, y) {
    var m = info(n);
    return { x: Math.max(0, Math.min(m.width - 1, x | 0)), y: Math.max(0, Math.min(m.height - 1, y | 0)) };
  }

  function showMessage(text) {
    message.textContent = text || "";
    message.hidden = !text;
  }

  function setLayer() {
    if (layer) leaflet.removeLayer(layer);
    var m = info(state.map);
    bounds = L.latLngBounds(toLatLng(0, m.height), toLatLng(m.width, 0));
    if (!m.available) {
      layer = null;
      showMessage("Map " + state.map + " is unavailable: " + (m.reason || "its files cannot be read"));
      return;
    }
    showMessage("");
    layer = L.tileLayer("tiles/" + state.map + "/" + (state.statics ? "statics" : "terrain") + "/{z}/{x}/{y}.png", {
      tileSize: TILE, minZoom: mapsInfo.minZoom, maxZoom: mapsInfo.maxZoom,
      minNativeZoom: mapsInfo.minZoom, maxNativeZoom: mapsInfo.maxZoom,
      noWrap: true, bounds: bounds, keepBuffer: 1
    });
    layer.addTo(leaflet);
  }

  function renderMarkers() {
    markerLayer.clearLayers();
    markerList.textContent = "";
    state.markers.forEach(function (m, i) {
      L.circleMarker(toLatLng(m.x + 0.5, m.y + 0.5), { radius: 6, color: "#ff3030", weight: 2, fillOpacity: 0.3 })
        .addTo(markerLayer);
      var li = document.createElement("li");
      li.textContent = m.x + ", " + m.y;
      var remove = document.createElement("button");
      remove.textContent = "Remove";
      remove.className = "remove-marker";
      remove.addEventListener("click", function () {
        state.markers.splice(i, 1);
        renderMarkers();
        writeHash();
      });
      li.appendChild(remove);
      markerList.appendChild(li);
    });
  }

  function centreOn(c, zoom) {
    intended = { x: c.x, y: c.y };
    leaflet.setView(toLatLng(c.x + 0.5, c.y + 0.5), zoom, { animate: false });
    writeHash();
  }

  function selectMap(n, cell, zoom) {
    state.map = n;
    select.value = String(n);
    setLayer();
    var m = info(n);
    var c = cell || { x: m.width >> 1, y: m.height >> 1 };
    centreOn(c, zoom === undefined ? leaflet.getZoom() : zoom);
    writeHash();
  }

  function showHeight(latlng) {
    var c = toCell(latlng);
    var m = info(state.map);
    if (c.x < 0 || c.y < 0 || c.x >= m.width || c.y >= m.height) {
      statusLine.textContent = "cell -, -";
      return;
    }
    var text = "cell " + c.x + ", " + c.y;
    if (!mapsInfo.heights) {
      statusLine.textContent = text + "  height unavailable";
      return;
    }
    statusLine.textContent = text + "  height \u2026";
    clearTimeout(heightTimer);
    var seq = ++heightSeq;
    heightTimer = setTimeout(function () {
      fetch("api/height?map=" + state.map + "&x=" + c.x + "&y=" + c.y)
        .then(function (r) { return r.ok ? r.json() : Promise.reject(r.status); })
        .then(function (h) { if (seq === heightSeq) statusLine.textContent = text + "  height " + h.height; })
        .catch(function () { if (seq === heightSeq) statusLine.textContent = text + "  height unavailable"; });
    }, 120);
  }

  function applyHash() {
    var h = parseHash();
    var n = /^[0-3]$/.test(h.map || "") ? +h.map : state.map;
    if (!info(n).available) {
      for (var k = 0; k < mapsInfo.maps.length && !h.map; k++) if (info(k).available) { n = k; break; }
    }
    state.statics = h.statics === "1";
    staticsBox.checked = state.statics;
    state.markers = (h.markers || "").split(";").filter(Boolean).map(function (p) {
      var xy = p.split(",");
      return clampCell(n, +xy[0], +xy[1]);
    });
    var z = h.z !== undefined && /^-?\d+$/.test(h.z) ? Math.max(mapsInfo.minZoom, Math.min(mapsInfo.maxZoom, +h.z)) : -1;
    var cell = h.x !== undefined && h.y !== undefined ? clampCell(n, +h.x, +h.y) : null;
    applyingHash = true;
    selectMap(n, cell, z);
    renderMarkers();
    applyingHash = false;
    writeHash();
  }

  function start(maps) {
    mapsInfo = maps;
    maps.maps.forEach(function (m) {
      var o = document.createElement("option");
      o.value = String(m.map);
      o.textContent = m.map + (m.available ? "" : " (unavailable)");
      select.appendChild(o);
    });
    leaflet = L.map("map", {
      crs: L.CRS.Simple, minZoom: maps.minZoom, maxZoom: maps.maxZoom, zoomSnap: 1, zoomDelta: 1,
      fadeAnimation: false, keyboard: true, keyboardPanDelta: 128, attributionControl: false
    });
    markerLayer = L.layerGroup().addTo(leaflet);
    leaflet.on("moveend zoomend", writeHash);
    leaflet.on("dragstart", function () { intended = null; });
    document.getElementById("map").addEventListener("keydown", function (e) {
      if (e.key.indexOf("Arrow") === 0) intended = null;
    });
    leaflet.on("mousemove", function (e) { showHeight(e.latlng); });
    leaflet.on("click", function (e) {
      var c = toCell(e.latlng), m = info(state.map);
      if (c.x < 0 || c.y < 0 || c.x >= m.width || c.y >= m.height) return;
      state.markers.push(c);
      renderMarkers();
      writeHash();
    });
    select.addEventListener("change", function () { state.markers = []; renderMarkers(); selectMap(+select.value); });
    staticsBox.addEventListener("change", function () { state.statics = staticsBox.checked; setLayer(); writeHash(); });
    document.getElementById("goto").addEventListener("submit", function (e) {
      e.preventDefault();
      var c = clampCell(state.map, +document.getElementById("goto-x").value, +document.getElementById("goto-y").value);
      centreOn(c, leaflet.getZoom());
    });
    window.addEventListener("hashchange", function () {
      var h = parseHash(), c = toCell(leaflet.getCenter());
      if (+h.map !== state.map || +h.z !== leaflet.getZoom() || +h.x !== c.x || +h.y !== c.y) applyHash();
    });
    applyHash();
    document.getElementById("map").focus();
    window.orvanePage = { leaflet: leaflet, state: state, ready: true };
  }

  fetch(window.orvaneMapsUrl)
    .then(function (r) { return r.json(); })
    .then(start)
    .catch(function (e) { showMessage("Cannot read the list of maps: " + e); });
})();
