// Helpers for end-to-end tests: start the real Tessivo binary through WebKitWebDriver, call
// native commands from its page, wait for things, shut down cleanly. See ../README.md.
import { spawn } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Builder, By } from "selenium-webdriver";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../..");
/** The binary under test: $TESSIVO_BIN, else the top-level build's output. */
export const tessivoBinary = process.env.TESSIVO_BIN || path.join(repoRoot, "build/native/src/Tessivo");

async function freePort() {
  const server = net.createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  await once(server, "close");
  return port;
}

async function waitForPort(port, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const ok = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => {
        socket.end();
        resolve(true);
      });
      socket.on("error", () => resolve(false));
    });
    if (ok) return;
    await sleep(50);
  }
  throw new Error(`WebKitWebDriver did not listen on port ${port}`);
}

/** A `prepare` step: a settings file that has seen onboarding, with `values` added. */
export const withSettings =
  (values = {}) =>
  (app) => {
    fs.mkdirSync(app.dataDir, { recursive: true });
    fs.writeFileSync(path.join(app.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true, ...values }));
  };

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Starts Tessivo in a fresh temporary home and waits until its page has the command bridge.
 *
 * options.dev        TESSIVO_DEV=1 (window title "Tessivo Dev", development mode)
 * options.mockMedia  TESSIVO_MOCK_MEDIA=1: WebKit's synthetic microphone (a tone) and camera
 * options.env        extra environment variables for the program, or (app) => those variables
 * options.fakeOpener put a fake xdg-open first on PATH; `opened()` lists what it was asked to open
 * options.prepare    async (app) => void, run before the program starts (e.g. to write files into app.home)
 * options.binary, options.browserName, options.args  another program driven the same way (the
 *                    benchmarks' bare window); its page is not waited for
 *
 * Returns { driver, dir, home, dataDir, log(), opened(), stop() }. HOME is `home`, XDG_DATA_HOME
 * is `home/.local/share`, so the application data folder is `dataDir`
 * (home/.local/share/com.tessivo.app) and inside the granted "$HOME/**" scope.
 */
export async function startTessivo(options = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-"));
  const home = path.join(dir, "home");
  const app = {
    dir,
    home,
    dataDir: path.join(home, ".local/share/com.tessivo.app"),
    logFile: path.join(dir, "tessivo.log"),
    openerLog: path.join(dir, "xdg-open.log"),
  };
  fs.mkdirSync(path.join(home, ".local/share"), { recursive: true });
  if (options.prepare) await options.prepare(app);

  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, ".local/share"),
    XDG_CACHE_HOME: path.join(dir, "cache"),
    XDG_CONFIG_HOME: path.join(dir, "config"),
    TESSIVO_AUTOMATION: "1",
    MESA_SHADER_CACHE_DISABLE: "true",
    ...(options.dev ? { TESSIVO_DEV: "1" } : {}),
    ...(options.mockMedia ? { TESSIVO_MOCK_MEDIA: "1" } : {}),
    ...(typeof options.env === "function" ? options.env(app) : (options.env ?? {})),
  };
  if (options.fakeOpener) {
    const bin = path.join(dir, "bin");
    fs.mkdirSync(bin);
    fs.writeFileSync(
      path.join(bin, "xdg-open"),
      `#!/bin/sh\nprintf '%s\\n' "$*" >> '${app.openerLog}'\n`,
      { mode: 0o755 },
    );
    env.PATH = `${bin}:${env.PATH}`;
  }

  let session;
  try {
    session = await openSession(app, env, options);
  } catch (e) {
    // A display that refuses one client now and then is the machine's, not the program's: one
    // more try.
    if (!/failed to initialise GTK/.test(e.message)) throw e;
    await sleep(500);
    session = await openSession(app, env, options);
  }
  const { driver, driverProcess } = session;

  app.driver = driver;
  app.driverPid = driverProcess.pid;
  app.log = () => readIf(app.logFile);
  app.opened = () => readIf(app.openerLog).split("\n").filter(Boolean);
  app.stop = async () => {
    try {
      // A program that has gone leaves the driver waiting for it.
      await Promise.race([driver.quit(), sleep(10_000)]);
    } catch {
      // the program may already have exited
    }
    if (driverProcess.exitCode === null) {
      driverProcess.kill("SIGTERM");
      await Promise.race([once(driverProcess, "exit"), sleep(3000)]);
    }
    // WebKit's helper processes can still be writing caches for a moment after the program quits.
    try {
      fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch {
      // a leftover temporary folder is harmless
    }
  };
  return app;
}

/**
 * Starts the driver and through it the program. The driver waits for a program that has
 * already quit (no display, say) for ever, so the log is watched for the program's own exit.
 */
async function openSession(app, env, options) {
  const logFrom = fs.existsSync(app.logFile) ? fs.statSync(app.logFile).size : 0;
  const newLog = () => readIf(app.logFile).slice(logFrom);
  const port = await freePort();
  const out = fs.openSync(app.logFile, "a");
  // The driver starts Tessivo with the driver's own environment.
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], {
    env,
    stdio: ["ignore", out, out],
  });
  fs.closeSync(out);
  let watching = true;
  try {
    await waitForPort(port, 10_000);
    const quit = new Promise((_, reject) => {
      const started = Date.now();
      const look = () => {
        if (!watching) return;
        if (/error while running tessivo application/.test(newLog())) reject(new Error("the program quit before its window came up"));
        else if (Date.now() - started > 90_000) reject(new Error("no session after 90 s"));
        else setTimeout(look, 100);
      };
      look();
    });
    quit.catch(() => {});
    const driver = await Promise.race([
      new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: options.browserName ?? "Tessivo",
          "webkitgtk:browserOptions": { binary: options.binary ?? tessivoBinary, args: options.args ?? [] },
        })
        .build(),
      quit,
    ]);
    if (!options.binary) await waitForBridge(driver);
    return { driver, driverProcess };
  } catch (e) {
    driverProcess.kill("SIGTERM");
    throw new Error(`${e.message}\n--- Tessivo log ---\n${newLog()}`);
  } finally {
    watching = false;
  }
}

function readIf(file) {
  try {
    return fs.readFileSync(file, "utf8");
  } catch {
    return "";
  }
}

/** Waits until the page has loaded, the bridge global exists and a board the page's entry drew
 *  before the application's code (pressed through, not answering) has given way to the canvas:
 *  the entry marks what it drew first once it knows. */
export async function waitForBridge(driver, timeoutMs = 15_000) {
  await driver.wait(
    () =>
      driver.executeScript(
        "return document.readyState === 'complete' && typeof window.__TESSIVO_IPC__ === 'object' && !!document.documentElement.dataset.firstBoard && !document.getElementById('tvo-first-board-layer')",
      ),
    timeoutMs,
    "the page did not get window.__TESSIVO_IPC__",
  );
}

/**
 * Calls a command through the page's bridge.
 * Resolves {ok: true, value} or {ok: false, error} (the rejection, normally the error text).
 */
export async function invoke(driver, name, args = {}) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__TESSIVO_IPC__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value: value === undefined ? null : value }),
       (error) => done({ ok: false, error }));`,
    name,
    args,
  );
}

/** Runs `body` (a function's source text taking no arguments, may be async) in the page and
 *  resolves with its result: e.g. evalAsync(driver, "async () => (await fetch('/')).status"). */
export async function evalAsync(driver, body) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     Promise.resolve().then(${body}).then(
       (value) => done({ ok: true, value: value === undefined ? null : value }),
       (error) => done({ ok: false, error: String(error && error.message || error) }));`,
  );
}

/** Starts collecting events named `event` in the page; read them with `events(driver, event)`.
 *  Resolves with the listener id (for `window.__TESSIVO_IPC__.unlisten`), or null if refused. */
export async function collectEvents(driver, event) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const name = arguments[0];
     window.__e2eEvents = window.__e2eEvents || {};
     window.__e2eEvents[name] = [];
     window.__TESSIVO_IPC__.listen(name, (p) => window.__e2eEvents[name].push(p)).then(done, () => done(null));`,
    event,
  );
}

export async function events(driver, event) {
  return driver.executeScript("return (window.__e2eEvents || {})[arguments[0]] || []", event);
}

/** Polls `fn` until it returns a truthy value (which is returned) or the time runs out. An element
 *  that went away while `fn` looked at it (the page re-rendered) counts as not yet. */
export async function waitFor(fn, { timeoutMs = 5000, intervalMs = 50, message = "condition" } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    let value;
    try {
      value = await fn();
    } catch (e) {
      if (e?.name !== "StaleElementReferenceError" || Date.now() > deadline) throw e;
    }
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${message}`);
    await sleep(intervalMs);
  }
}

/** Waits until start-up's look at the local engine is over and its notice, if it calls for one,
 *  is up. The notice sits above the tab bar and moves it down: a press aimed at the tab bar
 *  before it came can land elsewhere. */
export async function engineSettled(driver, timeoutMs = 20_000) {
  await waitFor(
    () =>
      driver.executeScript(`const dot = document.querySelector('.tvo-app .tvo-ai-dot');
        if (!dot || dot.classList.contains('loading')) return false;
        return !dot.classList.contains('unreachable') || !!document.querySelector('.tvo-app .tvo-banner');`),
    { timeoutMs, message: "the engine's state at start-up" },
  );
}

/** The text of the first element matching `css`, or null when there is none. */
export const textOf = (driver, css) =>
  driver.executeScript("const e = document.querySelector(arguments[0]); return e ? e.textContent : null", css);

/** Waits until the text of the element matching `css` matches `pattern`. */
export async function waitText(driver, css, pattern, timeoutMs = 8000) {
  return waitFor(async () => pattern.test((await textOf(driver, css)) ?? ""), { timeoutMs, message: `${css} ${pattern}` });
}

/** The button labelled `label` inside the element matching `scope`: text found elsewhere on the
 *  page (the home view under a dialog) is never taken. */
export async function button(driver, scope, label, timeoutMs = 8000) {
  const xpath = `.//button[normalize-space(.)=${JSON.stringify(label)}]`;
  return waitFor(
    async () => {
      for (const root of await driver.findElements(By.css(scope))) {
        const found = await root.findElements(By.xpath(xpath));
        if (found[0]) return found[0];
      }
      return null;
    },
    { timeoutMs, message: `${scope} button ${label}` },
  );
}

/** The tray item's title, tooltip and menu as the shell holds them (automation only). */
export async function trayState(driver, id = "tessivo-tray") {
  const r = await invoke(driver, "plugin:automation|tray_state", { id });
  if (!r.ok) throw new Error(r.error);
  return r.value;
}

/** Chooses a tray menu item as a click would (automation only). */
export async function chooseTrayItem(driver, item, id = "tessivo-tray") {
  return invoke(driver, "plugin:automation|activate_tray_item", { id, item });
}

/** Closes the window as its close button would (automation only). */
export async function closeWindow(driver) {
  return invoke(driver, "plugin:automation|close_window");
}

/** The next dialogs (open, save, message, download destination) answer these values in order
 *  instead of showing themselves: a path, an array of paths, or null for cancel. */
export async function queueDialogAnswers(driver, answers) {
  const r = await invoke(driver, "plugin:automation|queue_dialog_answers", { answers });
  if (!r.ok) throw new Error(r.error);
}
