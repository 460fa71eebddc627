// A real pointer: motion events made by the X server's XTest extension (as `xdotool mousemove`
// makes them), so they go the whole way a hand's would: X, GTK's event handling and motion
// compression, WebKit's UI process and the page. WebDriver's pointer actions skip the first two.
import { spawn } from "node:child_process";

const MOVE = `
import ctypes, ctypes.util, sys, time, math
x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
if not display:
    sys.exit("no display")
left, top, width, height, count, interval = (float(a) for a in sys.argv[1:7])
start = time.monotonic()
for i in range(int(count)):
    # To and fro across the box on a slow wave: every position differs from the one before.
    f = (i % 100) / 100.0
    sweep = f * 2 if f < 0.5 else 2 - f * 2
    x = left + width * sweep
    y = top + height * (0.5 + 0.45 * math.sin(i / 9.0))
    delay = start + i * interval / 1000.0 - time.monotonic()
    if delay > 0:
        time.sleep(delay)
    xtst.XTestFakeMotionEvent(display, -1, int(round(x)), int(round(y)), 0)
    x11.XFlush(display)
x11.XCloseDisplay(display)
`;

/**
 * Moves the X pointer `count` times, `intervalMs` apart, to and fro over the box {x, y, width,
 * height} in screen pixels. Resolves when the last move has been sent.
 */
export function moveRealPointer(box, { count = 300, intervalMs = 20 } = {}) {
  const args = [box.x, box.y, box.width, box.height, count, intervalMs].map(String);
  return new Promise((resolve, reject) => {
    const child = spawn("python3", ["-c", MOVE, ...args], { stdio: ["ignore", "ignore", "pipe"] });
    let err = "";
    child.stderr.on("data", (d) => (err += d));
    child.on("error", reject);
    child.on("exit", (code) => (code === 0 ? resolve() : reject(new Error(`XTest pointer: ${err || code}`))));
  });
}

/** The middle of the window's page in screen pixels, `inset` px in from each side. */
export async function pageBox(driver, inset = 160) {
  const rect = await driver.manage().window().getRect();
  const inner = await driver.executeScript("return { w: innerWidth, h: innerHeight, sx: screenX, sy: screenY }");
  // The page fills the window below any chrome the window adds; count from its bottom-left.
  const left = rect.x + (rect.width - inner.w);
  const top = rect.y + (rect.height - inner.h);
  return { x: left + inset, y: top + inset, width: inner.w - 2 * inset, height: inner.h - 2 * inset };
}

/** Counts, in the page, the pointer moves it receives (`countedMoves` reads the count). */
export const countMoves = (driver) =>
  driver.executeScript(
    `window.__realMoves = 0;
     if (!window.__countingMoves) {
       window.__countingMoves = true;
       addEventListener("pointermove", () => window.__realMoves++, { capture: true, passive: true });
     }`,
  );
export const countedMoves = (driver) => driver.executeScript("return window.__realMoves");
