// The shell as the page meets it: embedded files, the command bridge and its error texts,
// grants and scopes, the content-security policy, events and the real Secret Service.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  chooseTrayItem,
  collectEvents,
  evalAsync,
  events,
  invoke,
  queueDialogAnswers,
  startTessivo,
  trayState,
  waitFor,
} from "../lib/tessivo.mjs";

/** One call to the session's Secret Service, as gdbus prints its answer. */
function secretServiceCall(objectPath, method, args) {
  return execFileSync(
    "gdbus",
    ["call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", objectPath, "--method", method, ...args],
    { encoding: "utf8" },
  );
}

describe("Tessivo shell", () => {
  let app;
  let driver;
  before(async () => {
    app = await startTessivo({
      fakeOpener: true,
      mockMedia: true,
      prepare: ({ home }) => {
        fs.writeFileSync(path.join(home, "note.md"), "# note\n");
        fs.symlinkSync("/etc", path.join(home, "etc-link"));
      },
    });
    driver = app.driver;
  });
  after(async () => {
    await app?.stop();
  });

  test("the page loads from the embedded files of the app scheme", async () => {
    const page = await driver.executeScript(
      "return {href: location.href, origin: location.origin, secure: window.isSecureContext, root: !!document.getElementById('root')}",
    );
    assert.deepEqual(page, {
      href: "app://localhost/index.html",
      origin: "app://localhost",
      secure: true,
      root: true,
    });
    const served = await evalAsync(
      driver,
      "async () => { const r = await fetch('/'); return [r.status, r.headers.get('content-type'), (await r.text()).includes('id=\"root\"')]; }",
    );
    assert.deepEqual(served, { ok: true, value: [200, "text/html", true] });
  });

  test("the entry page lists the application module and every module it imports for preloading", async () => {
    const r = await evalAsync(
      driver,
      `async () => {
        const html = await (await fetch('/')).text();
        // The entry script and the modules listed for preloading.
        const listed = [...html.matchAll(/(?:rel="modulepreload"[^>]*href|<script[^>]*src)="\\/assets\\/([^"]+)"/g)].map((m) => m[1]);
        const app = listed.find((f) => f.startsWith('mount-'));
        const missing = [];
        const seen = new Set();
        const visit = async (file) => {
          if (seen.has(file)) return;
          seen.add(file);
          if (!listed.includes(file)) missing.push(file);
          const code = await (await fetch('/assets/' + file)).text();
          // Static imports only: import("./x.js") is a lazy view.
          for (const m of code.matchAll(/(?:from|import)\\s*"\\.\\/([\\w.-]+\\.js)"/g)) await visit(m[1]);
        };
        if (app) await visit(app);
        return { app: !!app, modules: seen.size, missing };
      }`,
    );
    assert.equal(r.ok, true, JSON.stringify(r));
    assert.equal(r.value.app, true, "the application module is listed");
    assert.ok(r.value.modules > 5, `modules followed: ${r.value.modules}`);
    assert.deepEqual(r.value.missing, []);
  });

  test("the bridge global is frozen and cannot be replaced", async () => {
    const r = await driver.executeScript(`
      const ipc = window.__TESSIVO_IPC__;
      try { window.__TESSIVO_IPC__ = {}; } catch {}
      try { ipc.invoke = () => 1; } catch {}
      return [Object.isFrozen(ipc), window.__TESSIVO_IPC__ === ipc, Object.keys(ipc).sort().join(',')];`);
    assert.deepEqual(r, [true, true, "call,emit,invoke,listen,unlisten"]);
  });

  test("application commands answer with their exact error texts", async () => {
    assert.deepEqual(await invoke(driver, "set_tray_title", {}), {
      ok: false,
      error:
        "invalid args `title` for command `set_tray_title`: command set_tray_title missing required key title",
    });
    assert.deepEqual(await invoke(driver, "Set_Tray_Title", { title: "" }), {
      ok: false,
      error: "Command Set_Tray_Title not found",
    });
    assert.deepEqual(await invoke(driver, "reveal_in_finder", { path: "/no/such" }), {
      ok: false,
      error: "path does not exist: /no/such",
    });
  });

  test("plugin calls outside the grants are refused", async () => {
    assert.deepEqual(await invoke(driver, "plugin:fs|copy_file", { fromPath: "/a", toPath: "/b" }), {
      ok: false,
      error: "command plugin:fs|copy_file not allowed",
    });
    assert.deepEqual(await invoke(driver, "plugin:nosuch|thing", {}), {
      ok: false,
      error: "command plugin:nosuch|thing not allowed",
    });
  });

  test("file reads stay inside the home folder, through links and '..' too", async () => {
    const { home } = app;
    assert.deepEqual(await invoke(driver, "plugin:fs|read_text_file", { path: `${home}/note.md` }), {
      ok: true,
      value: "# note\n",
    });
    for (const outside of ["/etc/hostname", `${home}/../../etc/hostname`, `${home}/etc-link/hostname`]) {
      assert.deepEqual(
        await invoke(driver, "plugin:fs|read_text_file", { path: outside }),
        { ok: false, error: `forbidden path: ${outside}` },
        outside,
      );
    }
  });

  test("file writes, listings and removal work inside the scope", async () => {
    const { home } = app;
    const dir = `${home}/vault`;
    assert.equal((await invoke(driver, "plugin:fs|mkdir", { path: `${dir}/a/b`, options: { recursive: true } })).ok, true);
    assert.deepEqual(await invoke(driver, "plugin:fs|write_text_file", { path: `${dir}/a/x.md`, data: "本文" }), {
      ok: true,
      value: null,
    });
    assert.equal(fs.readFileSync(`${dir}/a/x.md`, "utf8"), "本文");
    const bytes = await invoke(driver, "plugin:fs|write_file", { path: `${dir}/a/y.bin`, data: "AAEC/w==" });
    assert.equal(bytes.ok, true);
    assert.deepEqual([...fs.readFileSync(`${dir}/a/y.bin`)], [0, 1, 2, 255]);
    assert.deepEqual(await invoke(driver, "plugin:fs|read_file", { path: `${dir}/a/y.bin` }), { ok: true, value: "AAEC/w==" });
    const listing = await invoke(driver, "plugin:fs|read_dir", { path: `${dir}/a` });
    assert.deepEqual(
      listing.value.sort((p, q) => p.name.localeCompare(q.name)),
      [
        { name: "b", isDirectory: true, isFile: false, isSymlink: false },
        { name: "x.md", isDirectory: false, isFile: true, isSymlink: false },
        { name: "y.bin", isDirectory: false, isFile: true, isSymlink: false },
      ],
    );
    assert.equal((await invoke(driver, "plugin:fs|rename", { oldPath: `${dir}/a/x.md`, newPath: `${dir}/z.md` })).ok, true);
    assert.deepEqual(await invoke(driver, "plugin:fs|exists", { path: `${dir}/z.md` }), { ok: true, value: true });
    assert.equal((await invoke(driver, "plugin:fs|remove", { path: dir, options: { recursive: true } })).ok, true);
    assert.equal(fs.existsSync(dir), false);
  });

  test("a fetch to a host outside connect-src fails while same-origin files load", async () => {
    let hits = 0;
    const server = http.createServer((req, res) => {
      hits++;
      res.writeHead(200, { "Access-Control-Allow-Origin": "*" });
      res.end("ok");
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    try {
      const { port } = server.address();
      const outside = await evalAsync(driver, `async () => (await fetch('http://127.0.0.1:${port}/')).status`);
      assert.equal(outside.ok, false);
      assert.equal(hits, 0);
      const own = await evalAsync(driver, "async () => (await fetch('/favicon.svg')).status");
      assert.deepEqual(own, { ok: true, value: 200 });
    } finally {
      server.close();
    }
  });

  test("the HTML response's policy lists the SHA-256 of every served script", async () => {
    const r = await evalAsync(
      driver,
      `async () => {
        const csp = (await fetch('/')).headers.get('content-security-policy');
        const scriptSrc = csp.split(';').map((d) => d.trim()).find((d) => d.startsWith('script-src '));
        const urls = [...document.querySelectorAll('script[src], link[rel=modulepreload]')].map((e) => e.src || e.href);
        const hashes = [];
        for (const url of urls) {
          const digest = await crypto.subtle.digest('SHA-256', await (await fetch(url)).arrayBuffer());
          hashes.push("'sha256-" + btoa(String.fromCharCode(...new Uint8Array(digest))) + "'");
        }
        return { sources: scriptSrc.split(' ').slice(1), hashes };
      }`,
    );
    assert.equal(r.ok, true, r.error);
    const { sources, hashes } = r.value;
    assert.ok(hashes.length > 0, "the entry page loads scripts");
    for (const h of hashes) assert.ok(sources.includes(h), `${h} is in script-src`);
    assert.equal(sources[0], "'self'");
    for (const s of sources.slice(1)) assert.match(s, /^'sha256-[A-Za-z0-9+/]{43}='$/);
  });

  test("events emitted by the page reach its listeners until unlistened", async () => {
    const id = await collectEvents(driver, "e2e-ping");
    assert.equal(typeof id, "number");
    assert.equal((await invoke(driver, "plugin:event|emit", { event: "e2e-ping", payload: { n: 1 } })).ok, true);
    await waitFor(async () => (await events(driver, "e2e-ping")).length === 1, { message: "the event" });
    await driver.executeAsyncScript(
      "const done = arguments[1]; window.__TESSIVO_IPC__.unlisten('e2e-ping', arguments[0]).then(done, done);",
      id,
    );
    await invoke(driver, "plugin:event|emit", { event: "e2e-ping", payload: { n: 2 } });
    await invoke(driver, "plugin:app|name", {}); // the second event, had it been delivered, is in by now
    assert.deepEqual(await events(driver, "e2e-ping"), [{ n: 1 }]);
  });

  test("a secret round-trips through the Secret Service", async () => {
    const name = "tessivo_e2e_secret";
    assert.deepEqual(await invoke(driver, "plugin:credentials|set", { name, value: "s3cr3t-値" }), { ok: true, value: null });
    assert.deepEqual(await invoke(driver, "plugin:credentials|get", { name }), { ok: true, value: "s3cr3t-値" });
    // Stored under the program's schema and label, where the keys saved by earlier versions are.
    const items = secretServiceCall("/org/freedesktop/secrets", "org.freedesktop.Secret.Service.SearchItems", [
      `{'xdg:schema': 'com.tessivo.app', 'name': '${name}'}`,
    ]).match(/\/org\/freedesktop\/secrets\/collection\/[\w/]+/g);
    assert.equal(items?.length, 1, "one item under the program's schema");
    assert.match(
      secretServiceCall(items[0], "org.freedesktop.DBus.Properties.Get", ["org.freedesktop.Secret.Item", "Label"]),
      new RegExp(`'Tessivo: ${name}'`),
    );
    assert.deepEqual(await invoke(driver, "plugin:credentials|delete", { name }), { ok: true, value: null });
    assert.deepEqual(await invoke(driver, "plugin:credentials|get", { name }), { ok: true, value: null });
    assert.ok(!app.log().includes("s3cr3t"), "the secret is never logged");
  });

  test("the store keeps values in a JSON file in the application data folder", async () => {
    const load = await invoke(driver, "plugin:store|load", { path: "e2e.json" });
    assert.equal(load.ok, true);
    const rid = load.value;
    await invoke(driver, "plugin:store|set", { rid, key: "tessivo_theme", value: { mode: "dark" } });
    assert.deepEqual(await invoke(driver, "plugin:store|get", { rid, key: "tessivo_theme" }), {
      ok: true,
      value: [{ mode: "dark" }, true],
    });
    assert.deepEqual(await invoke(driver, "plugin:store|get", { rid, key: "absent" }), { ok: true, value: [null, false] });
    assert.equal((await invoke(driver, "plugin:store|save", { rid })).ok, true);
    const file = JSON.parse(fs.readFileSync(path.join(app.dataDir, "e2e.json"), "utf8"));
    assert.deepEqual(file, { tessivo_theme: { mode: "dark" } });
    assert.deepEqual(await invoke(driver, "plugin:store|load", { path: "../escape.json" }), {
      ok: false,
      error: "invalid store path: ../escape.json",
    });
  });

  test("paths and identity come from the shell", async () => {
    assert.deepEqual(await invoke(driver, "plugin:path|resolve_directory", { directory: "appData" }), {
      ok: true,
      value: app.dataDir,
    });
    assert.deepEqual(await invoke(driver, "plugin:path|resolve_directory", { directory: "home" }), { ok: true, value: app.home });
    assert.deepEqual(await invoke(driver, "plugin:app|identifier", {}), { ok: true, value: "com.tessivo.app" });
    assert.deepEqual(await invoke(driver, "plugin:window|title", { label: "main" }), { ok: true, value: "Tessivo" });
  });

  test("the opener accepts granted web addresses and home paths only", async () => {
    assert.deepEqual(await invoke(driver, "plugin:shell|open", { path: "https://ollama.com/download" }), { ok: true, value: null });
    assert.deepEqual(await invoke(driver, "plugin:shell|open", { path: `${app.home}/note.md` }), { ok: true, value: null });
    for (const target of ["https://example.com/", "file:///etc/passwd", "javascript:alert(1)", "/etc/passwd"]) {
      const r = await invoke(driver, "plugin:shell|open", { path: target });
      assert.equal(r.ok, false, target);
      assert.match(r.error, /^forbidden (url|path): /);
    }
    await waitFor(() => app.opened().length === 2, { message: "xdg-open calls" });
    // Each open is its own detached child, so they may land in either order.
    assert.deepEqual([...app.opened()].sort(), [`${app.home}/note.md`, "https://ollama.com/download"].sort());
  });

  test("the tray title follows set_tray_title and the menu reaches the page", async () => {
    assert.deepEqual(await invoke(driver, "set_tray_title", { title: "📍 予算の見直し" }), { ok: true, value: null });
    assert.equal((await trayState(driver)).title, "📍 予算の見直し");
    assert.equal((await invoke(driver, "set_tray_title", { title: "" })).ok, true);
    assert.equal((await trayState(driver)).title, "");
    await collectEvents(driver, "tessivo://toggle-pip");
    await chooseTrayItem(driver, "pip");
    await chooseTrayItem(driver, "pip");
    await waitFor(async () => (await events(driver, "tessivo://toggle-pip")).length === 2, { message: "two toggles" });
  });

  test("a download started by the page is written where the save dialog says", async () => {
    const target = path.join(app.home, "transcript.md");
    await queueDialogAnswers(driver, [target]);
    await driver.executeScript(`
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob(['# 議事録\\n'], { type: 'text/markdown' }));
      a.download = 'transcript.md';
      document.body.appendChild(a);
      a.click();
      a.remove();`);
    await waitFor(() => fs.existsSync(target) && fs.readFileSync(target, "utf8") === "# 議事録\n", {
      message: "the downloaded file",
    });
  });

  test("the page can capture the microphone", async () => {
    // Under WebDriver the automation session, not the shell, answers permission requests, so
    // only the capture itself is checked here (with WebKit's synthetic microphone).
    const r = await evalAsync(
      driver,
      `async () => { const s = await navigator.mediaDevices.getUserMedia({ audio: true });
         const kinds = s.getTracks().map((t) => t.kind); s.getTracks().forEach((t) => t.stop()); return kinds.join(); }`,
    );
    assert.deepEqual(r, { ok: true, value: "audio" });
  });

  test("the view refuses to navigate to another address, about:blank too", async () => {
    await driver.executeScript("window.__E2E_SAME_PAGE__ = true");
    for (const address of ["https://example.com/", "about:blank"]) {
      const refusal = `[shell] navigation refused: ${address}`;
      const before = app.log().split(refusal).length;
      await driver.executeScript(`location.href = ${JSON.stringify(address)}`);
      await waitFor(() => app.log().split(refusal).length > before, { message: `the refusal of ${address}` });
      const page = await driver.executeScript("return [location.href, window.__E2E_SAME_PAGE__ === true]");
      assert.deepEqual(page, ["app://localhost/index.html", true], address);
    }
  });

  test("the policy lists only sources the page uses: no ipc: scheme, no ipc.localhost", async () => {
    const r = await evalAsync(driver, "async () => (await fetch('/')).headers.get('content-security-policy')");
    assert.equal(r.ok, true, r.error);
    const directives = Object.fromEntries(
      r.value.split(";").map((d) => d.trim().split(/\s+/)).map(([name, ...sources]) => [name, sources]),
    );
    assert.deepEqual(directives["default-src"], ["'self'"]);
    for (const [name, sources] of Object.entries(directives)) {
      assert.deepEqual(sources.filter((s) => /^ipc:|ipc\.localhost/.test(s)), [], name);
    }
    assert.ok(directives["connect-src"].includes("http://127.0.0.1:11434"), "the local engine stays reachable");
  });
});

describe("development mode", () => {
  test("TESSIVO_DEV=1 titles the window 'Tessivo Dev' and document.title cannot change it", async () => {
    const app = await startTessivo({ dev: true });
    try {
      await app.driver.executeScript("document.title = 'Something else'");
      assert.deepEqual(await invoke(app.driver, "plugin:window|title", { label: "main" }), { ok: true, value: "Tessivo Dev" });
    } finally {
      await app.stop();
    }
  });
});
