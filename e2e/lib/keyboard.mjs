// Keys pressed as a real keyboard does, through the X server's XTest extension: they reach the
// window's own key handling (menus, accelerators), which WebDriver's key actions go around.
import { spawnSync } from "node:child_process";

const PRESS = `
import ctypes, ctypes.util, sys
x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
display = ctypes.c_void_p(x11.XOpenDisplay(None))
if not display:
    sys.exit("no display")
# Other programs share the display: give the keyboard to the window first (RevertToParent).
x11.XSetInputFocus(display, ctypes.c_ulong(int(sys.argv[1], 16)), 2, 0)
x11.XSync(display, 0)
codes = [x11.XKeysymToKeycode(display, ctypes.c_ulong(x11.XStringToKeysym(k.encode()))) for k in sys.argv[2:]]
for down in (True, False):
    for code in codes if down else reversed(codes):
        xtst.XTestFakeKeyEvent(display, code, down, 0)
x11.XFlush(display)
x11.XCloseDisplay(display)
`;

/** Gives the keyboard to the X window `windowId` ("0x..."), then presses the X key names in
 *  `keys` together (e.g. "Control_L", "q") and releases them. */
export function pressKeys(windowId, ...keys) {
  const run = spawnSync("python3", ["-c", PRESS, windowId, ...keys], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`XTest keys ${keys.join("+")}: ${run.stderr}`);
}
