// Screenshots of the page, kept as files to look at and decoded so that tests can assert on
// what they show: brightness (the theme) and ink inside an element's box.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

export const artifacts = process.env.TESSIVO_E2E_ARTIFACTS || path.join(os.tmpdir(), "tessivo-e2e-artifacts");

/** Under Xvfb WebKit's DMA-BUF renderer never delivers a frame; the shared-memory path draws. */
export const RENDER_ENV = { WEBKIT_DISABLE_DMABUF_RENDERER: "1", MESA_SHADER_CACHE_DISABLE: "true" };

/** Saves the window as the X server shows it (native dialogs and all), else the page snapshot,
 *  as `name`.png in the artifacts folder; returns the file. */
export async function grabWindow(driver, name) {
  fs.mkdirSync(artifacts, { recursive: true });
  const file = path.join(artifacts, `${name}.png`);
  const rect = await driver.manage().window().getRect();
  const grab = spawnSync("import", ["-window", "root", "-crop", `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, "+repage", file]);
  if (grab.status !== 0) fs.writeFileSync(file, await takeSnapshot(driver));
  console.log(`screenshot: ${file}`);
  return file;
}

/** Decodes an 8-bit, non-interlaced RGB or RGBA PNG into {width, height, rgba}. */
export function decodePng(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
  let pos = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString("latin1", pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8];
      const colour = body[9];
      if (depth !== 8 || (colour !== 2 && colour !== 6) || body[12] !== 0) {
        throw new Error(`unsupported PNG: depth ${depth}, colour type ${colour}`);
      }
      channels = colour === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      idat.push(body);
    } else if (type === "IEND") {
      break;
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      out[o] = line[x * channels];
      out[o + 1] = line[x * channels + 1];
      out[o + 2] = line[x * channels + 2];
      out[o + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev = line;
  }
  return { width, height, rgba: out };
}

/**
 * WebKit's page snapshot waits for the next presented frame, and an idle page presents none:
 * for a second a 1 px, all but transparent dot in the bottom-right corner changes each 50 ms
 * so that a frame comes.
 */
export async function takeSnapshot(driver) {
  await driver.executeScript(`
    const dot = document.createElement("div");
    dot.style.cssText = "position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;z-index:2147483647;background:rgba(0,0,0,0.01)";
    document.documentElement.appendChild(dot);
    let n = 0;
    const tick = setInterval(() => {
      dot.style.opacity = n % 2 ? "1" : "0.5";
      if (++n === 20) { clearInterval(tick); dot.remove(); }
    }, 50);`);
  return Buffer.from(await driver.takeScreenshot(), "base64");
}

/** Saves the page as `name`.png in the artifacts folder and returns it decoded, with its file. */
export async function screenshot(driver, name) {
  fs.mkdirSync(artifacts, { recursive: true });
  const file = path.join(artifacts, `${name}.png`);
  const png = await takeSnapshot(driver);
  fs.writeFileSync(file, png);
  console.log(`screenshot: ${file}`);
  return { file, ...decodePng(png) };
}

function clip(img, box) {
  const x0 = Math.max(0, Math.floor(box?.x ?? 0));
  const y0 = Math.max(0, Math.floor(box?.y ?? 0));
  const x1 = Math.min(img.width, Math.ceil(box ? box.x + box.width : img.width));
  const y1 = Math.min(img.height, Math.ceil(box ? box.y + box.height : img.height));
  return { x0, y0, x1, y1 };
}

/** Mean brightness (0 black to 1 white) of the image, or of the box {x, y, width, height}. */
export function brightness(img, box) {
  const { x0, y0, x1, y1 } = clip(img, box);
  let sum = 0;
  let n = 0;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const o = (y * img.width + x) * 4;
      sum += (0.2126 * img.rgba[o] + 0.7152 * img.rgba[o + 1] + 0.0722 * img.rgba[o + 2]) / 255;
      n++;
    }
  }
  return n ? sum / n : 0;
}

/** Share of the box's pixels that stand out (by more than 60 of 255 in some channel) from the
 *  box's most common colour: text and lines give ink, an empty panel none. */
export function ink(img, box) {
  const { x0, y0, x1, y1 } = clip(img, box);
  const counts = new Map();
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const o = (y * img.width + x) * 4;
      const key = ((img.rgba[o] >> 3) << 10) | ((img.rgba[o + 1] >> 3) << 5) | (img.rgba[o + 2] >> 3);
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
  }
  let common = 0;
  let best = -1;
  for (const [key, n] of counts) if (n > best) [common, best] = [key, n];
  const base = [((common >> 10) & 31) * 8 + 4, ((common >> 5) & 31) * 8 + 4, (common & 31) * 8 + 4];
  let marked = 0;
  let n = 0;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const o = (y * img.width + x) * 4;
      n++;
      if (Math.max(...[0, 1, 2].map((c) => Math.abs(img.rgba[o + c] - base[c]))) > 60) marked++;
    }
  }
  return n ? marked / n : 0;
}

/** requestAnimationFrame calls the page makes in 2 s. */
export const rafCallsIn2s = (driver) =>
  driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const original = window.requestAnimationFrame;
    let calls = 0;
    window.requestAnimationFrame = function (cb) { calls++; return original.call(window, cb); };
    setTimeout(() => { window.requestAnimationFrame = original; done(calls); }, 2000);`);

const GRAB_X = `
import ctypes, ctypes.util, struct, sys, zlib
x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]
class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int)] + [("rest", ctypes.c_char * 256)]
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
display = ctypes.c_void_p(x11.XOpenDisplay(None))
window = ctypes.c_ulong(int(sys.argv[1], 16))
attrs = Attributes()
x11.XGetWindowAttributes(display, window, ctypes.byref(attrs))
image = x11.XGetImage(display, window, 0, 0, attrs.width, attrs.height, 0xFFFFFFFF, 2).contents
rows = []
for y in range(image.height):
    line = ctypes.string_at(ctypes.addressof(image.data.contents) + y * image.bytes_per_line, image.width * 4)
    rgb = bytearray(image.width * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
    rows.append(b"\\0" + bytes(rgb))
chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\\x89PNG\\r\\n\\x1a\\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
`;

/** The X window `windowId` ("0x...") as the X server shows it, without WebDriver (a page whose
 *  session ended), saved as `name`.png in the artifacts folder; returns the file. */
export function grabXWindow(windowId, name) {
  fs.mkdirSync(artifacts, { recursive: true });
  const file = path.join(artifacts, `${name}.png`);
  const run = spawnSync("python3", ["-c", GRAB_X, windowId, file], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`X grab of ${windowId}: ${run.stderr}`);
  console.log(`screenshot: ${file}`);
  return file;
}
