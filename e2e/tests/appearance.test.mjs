// What a Linux user sees on the real binary: Japanese and emoji drawn with real glyphs, every main
// view in the light and the dark theme (screenshots kept for looking at), Linux wording, Ctrl+A on
// the canvas, the model-folder copy, the on-device model offered last and unavailable, the engine
// started at most once while the settings wait for it, and knowledge links the opener accepts.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { brightness, ink, RENDER_ENV, screenshot } from "../lib/screens.mjs";
import { button, evalAsync, invoke, sleep, startTessivo, textOf, waitFor, waitText } from "../lib/tessivo.mjs";

const SLOW = { timeout: 240_000 };

/** A stand-in `ollama` to put first on PATH: it only notes each start, so the engine reads as
 *  installed and never answers. */
function fakeOllama() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-ollama-"));
  const log = path.join(dir, "starts.log");
  fs.writeFileSync(path.join(dir, "ollama"), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${log}'\n`, { mode: 0o755 });
  return {
    dir,
    starts: () => (fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
    remove: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}

async function find(driver, css, timeoutMs = 8000) {
  return waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });
}
const rectOf = (driver, css) =>
  driver.executeScript(
    "const e = document.querySelector(arguments[0]); if (!e) return null; const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };",
    css,
  );

/** Saves a screenshot; the element `css` is drawn light or dark as the theme says, and carries
 *  ink (text, lines) rather than an empty box. */
async function look(driver, name, dark, css) {
  await sleep(350); // entrance animations
  const shot = await screenshot(driver, name);
  const box = await rectOf(driver, css);
  assert.ok(box && box.width > 0 && box.height > 0, `${name}: ${css} is shown`);
  const b = brightness(shot, box);
  const marked = ink(shot, box);
  console.log(`${name}: ${css} brightness ${b.toFixed(2)}, ink ${(marked * 100).toFixed(2)} %`);
  if (dark) assert.ok(b < 0.35, `${name}: ${css} drawn dark, brightness ${b.toFixed(2)}`);
  else assert.ok(b > 0.6, `${name}: ${css} drawn light, brightness ${b.toFixed(2)}`);
  assert.ok(marked > 0.004, `${name}: ${css} draws something (${(marked * 100).toFixed(2)} % ink)`);
  return shot;
}

const GLYPHS = ["日", "本", "🐙", "📌"];
const NO_GLYPH = ["\uE000", "\u{10FFFF}"];

test("kanji and emoji draw as their own glyphs in the page's face, never as the missing-glyph box", SLOW, async () => {
  const app = await startTessivo({ env: RENDER_ENV });
  try {
    const r = await evalAsync(
      app.driver,
      `async () => {
        await document.fonts.ready;
        const face = getComputedStyle(document.body).fontFamily;
        const listed = window.__TESSIVO_FONT_FAMILIES__;
        const lang = document.documentElement.lang;
        const canvas = document.createElement("canvas");
        canvas.width = canvas.height = 64;
        const ctx = canvas.getContext("2d", { willReadFrequently: true });
        const draw = (ch) => {
          ctx.clearRect(0, 0, 64, 64);
          ctx.font = "40px " + face;
          ctx.textBaseline = "middle";
          ctx.fillStyle = "#000";
          ctx.fillText(ch, 8, 32);
          const d = ctx.getImageData(0, 0, 64, 64).data;
          let ink = 0, colour = 0;
          for (let i = 0; i < d.length; i += 4) {
            if (d[i + 3] > 0) ink++;
            if (d[i + 3] > 128 && Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2]) > 40) colour++;
          }
          return { pixels: Array.from(d).join(","), ink, colour };
        };
        return { face, listed, lang, drawn: ${JSON.stringify(GLYPHS)}.map(draw), boxes: ${JSON.stringify(NO_GLYPH)}.map(draw) };
      }`,
    );
    assert.equal(r.ok, true, r.error);
    const { face, listed, lang, drawn, boxes } = r.value;
    assert.equal(lang, "ja");
    assert.match(face, /Noto Sans CJK JP/);
    assert.match(face, /Noto Color Emoji/);
    // The shell lists the installed families; the faces this machine lacks are left out of the
    // stack (each would cost a lookup per text style), the system face stays.
    assert.ok(listed.includes("Noto Sans CJK JP") && listed.includes("Noto Color Emoji"), listed.join(", "));
    assert.ok(!listed.includes("SF Pro Display") && !listed.includes("Inter Tight"), "no display face installed here");
    assert.doesNotMatch(face, /SF Pro Display|Inter Tight/);
    assert.match(face, /^system-ui, /);
    drawn.forEach((g, i) => {
      assert.ok(g.ink > 40, `${GLYPHS[i]} leaves ink (${g.ink} px)`);
      for (const box of boxes) assert.notEqual(g.pixels, box.pixels, `${GLYPHS[i]} is not the missing-glyph box`);
      for (let j = 0; j < i; j++) assert.notEqual(g.pixels, drawn[j].pixels, `${GLYPHS[i]} differs from ${GLYPHS[j]}`);
    });
    // The emoji come from the colour face, the kanji from a plain one.
    assert.ok(drawn[2].colour > 40 && drawn[3].colour > 40, `emoji in colour: ${drawn[2].colour}, ${drawn[3].colour}`);
    assert.equal(drawn[0].colour + drawn[1].colour, 0);
  } finally {
    await app.stop();
  }
});

for (const theme of ["light", "dark"]) {
  const dark = theme === "dark";
  test(`the ${theme} theme draws onboarding, home, a sample graph, minutes and every settings tab`, SLOW, async () => {
    const ollama = fakeOllama();
    const app = await startTessivo({
      mockMedia: true,
      env: { ...RENDER_ENV, ...(dark ? { GTK_THEME: "Adwaita:dark" } : {}), PATH: `${ollama.dir}:/usr/bin:/bin` },
    });
    try {
      const { driver } = app;
      await driver.manage().window().setRect({ width: 1280, height: 800 });
      assert.equal(await driver.executeScript("return matchMedia('(prefers-color-scheme: dark)').matches"), dark);

      // Onboarding: the first step, then the last.
      const WIZARD = ".tvo-onb-card";
      await waitText(driver, WIZARD, /ぼく Tako。はじめまして/, 15_000);
      await look(driver, `onboarding-${theme}`, dark, WIZARD);
      await (await button(driver, WIZARD, "許可する")).click();
      await waitText(driver, WIZARD, /許可済み/);
      await (await button(driver, WIZARD, "続ける")).click();
      await waitText(driver, WIZARD, /メモはどこに置く？/);
      await (await button(driver, WIZARD, "続ける")).click();
      await waitText(driver, WIZARD, /準備ができました/);
      await waitFor(async () => !/確認中/.test((await textOf(driver, ".tvo-onb-row")) ?? ""), { timeoutMs: 15_000, message: "engine line settled" });
      await look(driver, `onboarding-ready-${theme}`, dark, WIZARD);
      await (await button(driver, WIZARD, "最初の会話を始める")).click();
      await waitFor(async () => (await driver.findElements(By.css(WIZARD))).length === 0, { message: "wizard closed" });

      // Home: the greeting; the bar keeps no gap for window buttons that GTK draws elsewhere.
      await waitText(driver, ".tvo-hero-bubble", /何を話そうか？/);
      await look(driver, `home-${theme}`, dark, ".tvo-hero-bubble");
      const bar = await rectOf(driver, ".tvo-tabbar");
      const home = await rectOf(driver, ".tvo-home-btn");
      assert.equal(Math.round(home.x - bar.x), 12, "home button 12 px from the window's left edge");

      // A graph board with the sample meeting.
      const kinds = await driver.findElements(By.css(".tvo-hero-kind"));
      let graphKind = null;
      for (const k of kinds) if ((await k.getAttribute("textContent")).includes("グラフ")) graphKind ??= k;
      assert.ok(graphKind, "the home view offers a graph board");
      await graphKind.click();
      await find(driver, ".react-flow__pane");
      await driver.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
      const field = await find(driver, ".tvo-palette input");
      await field.sendKeys("サンプル", Key.ENTER);
      await (await button(driver, ".tvo-confirm-card", "OK")).click();
      const labels = () =>
        driver.executeScript("return [...document.querySelectorAll('.react-flow__node .tvo-node-label')].map((e) => e.textContent)");
      await waitFor(async () => (await labels()).length === 16, { message: "sixteen sample nodes" });
      assert.ok((await labels()).includes("AIレコメンド機能 — Q3リリース計画"));
      await sleep(600); // layout and fit
      await look(driver, `graph-sample-${theme}`, dark, ".react-flow__node");

      // Ctrl+A selects every node, as the shortcut list says.
      await driver.executeScript("document.activeElement && document.activeElement.blur && document.activeElement.blur()");
      await driver.actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).perform();
      await waitFor(
        async () => (await driver.findElements(By.css(".react-flow__node.selected"))).length === 16,
        { message: "all sixteen nodes selected" },
      );

      // A minutes board from the new-board dialog, then the home view with both boards.
      await (await find(driver, ".tvo-new-tab")).click();
      const minutesOption = await waitFor(
        async () => {
          for (const o of await driver.findElements(By.css(".tvo-newboard-card button"))) {
            if ((await o.getAttribute("textContent")).includes("議事録")) return o;
          }
          return null;
        },
        { message: "minutes option of the new-board dialog" },
      );
      await minutesOption.click();
      await find(driver, ".tvo-minutes-header");
      await find(driver, ".cm-editor");
      await look(driver, `minutes-${theme}`, dark, ".tvo-minutes-header");
      await (await find(driver, ".tvo-home-btn")).click();
      await waitFor(async () => (await driver.findElements(By.css(".tvo-board-card"))).length === 2, { message: "two board cards" });
      await look(driver, `home-boards-${theme}`, dark, ".tvo-board-card");
      await (await driver.findElements(By.css(".tvo-tab")))[1].click();
      await find(driver, ".tvo-minutes-header");

      // Settings: every tab.
      const startsBefore = ollama.starts().length;
      await driver.actions().keyDown(Key.CONTROL).sendKeys(",").keyUp(Key.CONTROL).perform();
      await find(driver, ".tvo-set-dialog");
      const tabs = await driver.findElements(By.css(".tvo-set-tab"));
      assert.equal(tabs.length, 4);
      for (const [i, id] of ["ai", "speech", "context", "export"].entries()) {
        await (await driver.findElements(By.css(".tvo-set-tab")))[i].click();
        await waitFor(async () => (await driver.findElements(By.css(".tvo-set-tab.on")))[0]?.getAttribute("textContent").then((t) => t === (["AI", "音声", "文脈", "保存先"][i])), {
          message: `tab ${id}`,
        });
        if (id === "ai") {
          await waitFor(async () => !/確認中/.test((await textOf(driver, ".tvo-set-content")) ?? ""), { timeoutMs: 10_000, message: "AI tab settled" });
          const ai = await textOf(driver, ".tvo-set-content");
          const cards = await driver.executeScript("return [...document.querySelectorAll('.tvo-set-cards')[0].children].map((c) => [c.textContent, c.disabled])");
          assert.match(cards[0][0], /^ローカル/);
          assert.deepEqual(cards.at(-1), ["オンデバイスこのシステムにはありません", true]);
          assert.match(ai, /このシステムにはオンデバイスの言語モデルがありません/);
          if (/Ollama を起動してください/.test(ai)) assert.match(ai, /ollama serve/);
        }
        if (id === "export") assert.doesNotMatch(await textOf(driver, ".tvo-set-content"), /iCloud/);
        await look(driver, `settings-${id}-${theme}`, dark, ".tvo-set-content");
      }

      // While the settings wait for the engine (re-checking every 3 s), it is started once at most.
      await (await driver.findElements(By.css(".tvo-set-tab")))[0].click();
      await sleep(7000);
      assert.ok(ollama.starts().length - startsBefore <= 1, `engine starts: ${ollama.starts().join(" | ")}`);
      for (const s of ollama.starts()) assert.equal(s, "serve");

      if (!dark) {
        // The model folder's "コピー" reaches the clipboard from a real click.
        await (await find(driver, ".tvo-set-toggle")).click();
        const copy = await button(driver, ".tvo-set-content", "コピー");
        await waitFor(() => copy.isEnabled(), { message: "copy enabled" });
        assert.ok(await button(driver, ".tvo-set-content", "ファイルマネージャで開く"));
        await copy.click();
        const pasted = await readClipboard(driver);
        assert.equal(pasted, path.join(app.home, ".ollama", "models"));
      }
    } finally {
      await app.stop();
      ollama.remove();
    }
  });
}

/** Reads the clipboard from a real click on a button put into the page for it. */
async function readClipboard(driver) {
  await driver.executeScript(`
    const b = document.createElement("button");
    b.id = "e2e-paste";
    b.textContent = "paste";
    b.style.cssText = "position:fixed;left:0;top:0;z-index:99999";
    b.onclick = () => navigator.clipboard.readText().then((t) => (window.__e2ePasted = t), (e) => (window.__e2ePasted = "error: " + e));
    document.body.appendChild(b);
    window.__e2ePasted = undefined;`);
  await (await find(driver, "#e2e-paste")).click();
  const text = await waitFor(() => driver.executeScript("return window.__e2ePasted"), { message: "clipboard read" });
  await driver.executeScript("document.getElementById('e2e-paste').remove()");
  return text;
}

test("the opener takes the encyclopedia and search pages knowledge notes link to, and nothing else", async () => {
  const app = await startTessivo({ fakeOpener: true });
  try {
    const { driver } = app;
    const links = [
      "https://ja.wikipedia.org/wiki/%E6%97%A5%E6%9C%AC",
      "https://en.wikipedia.org/wiki/Japan",
      "https://www.google.com/search?q=%E6%97%A5%E6%9C%AC%E8%AA%9E",
    ];
    for (const url of links) {
      const r = await invoke(driver, "plugin:shell|open", { path: url });
      assert.equal(r.ok, true, `${url}: ${r.error}`);
    }
    for (const url of ["https://ja.wikipedia.org.evil.example/wiki/x", "https://www.google.com/url?q=https://evil.example", "http://ja.wikipedia.org/wiki/x"]) {
      const r = await invoke(driver, "plugin:shell|open", { path: url });
      assert.equal(r.ok, false, url);
    }
    await waitFor(() => app.opened().length === links.length, { message: "three pages opened" });
    assert.deepEqual(app.opened(), links);
  } finally {
    await app.stop();
  }
});
