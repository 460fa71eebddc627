// The command bridge against hostile page scripts: hooks on the page's prototypes and JSON learn
// nothing of the per-process token, a frame of the page's own making is refused, a message
// nested 50,000 deep is refused without harm, and replies carry text exactly.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, describe, test } from "node:test";
import { invoke, startTessivo } from "../lib/tessivo.mjs";

/** The token of the Tessivo process whose home is `home`, read from its memory (as a local
 *  process of the same user could), to send what the page itself cannot build. */
function tokenFromMemory(home) {
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    let environ;
    try {
      environ = fs.readFileSync(`/proc/${pid}/environ`, "latin1").split("\0");
    } catch {
      continue;
    }
    if (!environ.includes(`HOME=${home}`) || !fs.readlinkSync(`/proc/${pid}/exe`).endsWith("/Tessivo")) continue;
    const fd = fs.openSync(`/proc/${pid}/mem`, "r");
    try {
      for (const line of fs.readFileSync(`/proc/${pid}/maps`, "latin1").split("\n")) {
        const m = /^([0-9a-f]+)-([0-9a-f]+) rw-p \S+ \S+ 0\s*(\[heap\])?$/.exec(line.trim());
        if (!m) continue;
        const start = parseInt(m[1], 16);
        const size = parseInt(m[2], 16) - start;
        if (size > 512 << 20) continue;
        const buf = Buffer.alloc(size);
        try {
          fs.readSync(fd, buf, 0, size, start);
        } catch {
          continue;
        }
        const found = /const TOKEN = "([0-9a-f]{64})"/.exec(buf.toString("latin1"));
        if (found) return found[1];
      }
    } finally {
      fs.closeSync(fd);
    }
  }
  return null;
}

describe("command bridge under hostile page scripts", () => {
  let app;
  let driver;
  before(async () => {
    app = await startTessivo();
    driver = app.driver;
  });
  after(async () => {
    await app?.stop();
  });

  test("inherited toJSON hooks and a replaced JSON.stringify never see the token", async () => {
    const r = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const seen = [];
      const note = (value) => {
        if (value && typeof value === "object") {
          for (const k of Object.keys(value)) {
            seen.push(k);
            if (typeof value[k] === "string") seen.push(value[k]);
          }
        } else if (typeof value === "string") {
          seen.push(value);
        }
      };
      const originalStringify = JSON.stringify;
      const hooked = [Object.prototype, Array.prototype, String.prototype, Float32Array.prototype];
      for (const proto of hooked) {
        Object.defineProperty(proto, "toJSON", {
          configurable: true, writable: true,
          value: function () { note(this); return typeof this === "object" ? this : String(this); },
        });
      }
      JSON.stringify = function (value, ...rest) { note(value); return originalStringify(value, ...rest); };
      const ipc = window.__TESSIVO_IPC__;
      Promise.all([
        ipc.invoke("plugin:app|version", { nested: { list: [1, "two"] }, text: new String("x") }),
        ipc.invoke("plugin:app|version", { bytes: new Float32Array([1, 2]) }),
        ipc.invoke("plugin:app|version", new Uint8Array([1, 2, 3])),
      ]).then((answers) => {
        for (const proto of hooked) delete proto.toJSON;
        JSON.stringify = originalStringify;
        done({ answers, seen });
      }, (error) => done({ error: String(error) }));`);
    assert.equal(r.error, undefined, r.error);
    assert.equal(r.answers.length, 3);
    for (const answer of r.answers) assert.equal(typeof answer, "string");
    // The hooks did run (they saw the page's own arguments), and nothing they saw is the token.
    assert.ok(r.seen.includes("nested") && r.seen.includes("two"), JSON.stringify(r.seen));
    assert.equal(r.seen.includes("token"), false, JSON.stringify(r.seen));
    assert.deepEqual(r.seen.filter((s) => /^[0-9a-f]{32,}$/.test(s)), []);
  });

  test("a frame the page makes itself has no bridge and its messages are refused", async () => {
    const r = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const frame = document.createElement("iframe");
      frame.src = "about:blank";
      frame.onload = async () => {
        const w = frame.contentWindow;
        const channel = w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.tessivo;
        const outcome = { bridge: typeof w.__TESSIVO_IPC__, refusals: [] };
        if (channel) {
          const forged = [
            '{"token":"' + "0".repeat(64) + '","name":"plugin:app|version","args":{}}',
            '{"name":"plugin:app|version","args":{}}',
          ];
          for (const text of forged) {
            try {
              await channel.postMessage(text);
              outcome.refusals.push("answered");
            } catch (e) {
              outcome.refusals.push(e.message);
            }
          }
        }
        frame.remove();
        done(outcome);
      };
      document.body.appendChild(frame);`);
    assert.equal(r.bridge, "undefined");
    for (const refusal of r.refusals) assert.equal(refusal, "caller not allowed");
  });

  test("a message nested deeper than the limit is refused with its error and the next call is answered", async () => {
    // As deep as the page's own JSON.stringify goes; deeper text needs the token (below).
    const r = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      let deep = 0;
      for (let i = 0; i < 5000; i++) deep = i % 2 ? [deep] : { a: deep };
      const ipc = window.__TESSIVO_IPC__;
      ipc.invoke("plugin:store|set", { rid: 1, key: "deep", value: deep }).then(
        () => done({ refused: null }),
        (error) => ipc.invoke("plugin:app|version", {}).then(
          (version) => done({ refused: error, version }),
          (e) => done({ refused: error, next: String(e) })));`);
    assert.equal(r.refused, "bridge message refused: nesting deeper than 512 levels");
    assert.equal(typeof r.version, "string", JSON.stringify(r));
  });

  test("with the token, a message nested 50,000 or 1,000,000 deep is refused and the next call answered", async (t) => {
    const token = tokenFromMemory(app.home);
    if (!token) {
      t.skip("the process's memory could not be read");
      return;
    }
    const r = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const token = arguments[0];
       const post = window.webkit.messageHandlers.tessivo.postMessage.bind(window.webkit.messageHandlers.tessivo);
       const deep = (n) => '{"token":"' + token + '","name":"plugin:app|version","args":{"a":' +
         "[".repeat(n) + "]".repeat(n) + "}}";
       (async () => {
         const out = [];
         for (const n of [50000, 1000000]) {
           try { await post(deep(n)); out.push("answered"); } catch (e) { out.push(e.message); }
           out.push(typeof (await window.__TESSIVO_IPC__.invoke("plugin:app|version", {})));
         }
         done(out);
       })();`,
      token,
    );
    assert.deepEqual(r, [
      "bridge message refused: nesting deeper than 512 levels",
      "string",
      "bridge message refused: nesting deeper than 512 levels",
      "string",
    ]);
  });

  test("replies carry Japanese text, U+2028/2029 and emoji exactly, as UTF-8", async () => {
    const file = `${app.home}/reply.md`;
    const text = "議事録\u2028行\u2029😀 \\ \" </script>";
    fs.writeFileSync(file, text);
    assert.deepEqual(await invoke(driver, "plugin:fs|read_text_file", { path: file }), { ok: true, value: text });
    // Bytes that are not UTF-8, an encoded lone surrogate among them, reach the page replaced.
    fs.writeFileSync(file, Buffer.from([0x61, 0xed, 0xa0, 0x80, 0x62]));
    const broken = await invoke(driver, "plugin:fs|read_text_file", { path: file });
    assert.equal(broken.ok, true);
    assert.match(broken.value, /^a\ufffd+b$/);
  });

  test("a long message sent in parts arrives whole, an emoji on every cut intact", async () => {
    const file = `${app.home}/long.md`;
    // After "a" every pair starts at an odd index, so each cut between parts falls inside one.
    const r = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       window.__TESSIVO_IPC__.invoke("plugin:fs|write_text_file", { path: arguments[0], data: "a" + "😀".repeat(300000) + "議" })
         .then(() => done("written"), (e) => done(String(e)));`,
      file,
    );
    assert.equal(r, "written");
    assert.equal(fs.readFileSync(file, "utf8"), "a" + "😀".repeat(300000) + "議");
  });

  test("calls made while a long message goes out in parts reach the shell after it, in order", async () => {
    const file = `${app.home}/order.md`;
    // The long write goes part by part; the short writes of the same file made meanwhile must not
    // overtake it, or the file would end with an older text.
    const r = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const ipc = window.__TESSIVO_IPC__;
       const settled = [];
       const calls = [
         ipc.invoke("plugin:fs|write_text_file", { path: arguments[0], data: "x".repeat(3 * 1024 * 1024) }).then(() => settled.push("long")),
         ipc.invoke("plugin:fs|write_text_file", { path: arguments[0], data: "first" }).then(() => settled.push("first")),
         ipc.invoke("plugin:fs|write_text_file", { path: arguments[0], data: "second" }).then(() => settled.push("second")),
       ];
       Promise.all(calls).then(() => done(settled.join(",")), (e) => done(String(e)));`,
      file,
    );
    assert.equal(r, "long,first,second");
    assert.equal(fs.readFileSync(file, "utf8"), "second");
  });
});
