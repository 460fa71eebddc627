import { describe, expect, it } from "vitest";
import { globalKeyAction, isTypingTarget, type KeyLike } from "./globalKeys";

function el(html: string, select = "*"): Element {
  const host = document.createElement("div");
  host.innerHTML = html;
  return host.querySelector(select)!;
}
const body = () => document.body;
const key = (k: string, mods: Partial<KeyLike> = {}): KeyLike => ({
  key: k,
  metaKey: false,
  ctrlKey: false,
  shiftKey: false,
  target: body(),
  ...mods,
});

describe("isTypingTarget", () => {
  it.each([
    ["<input>", true],
    ["<input type='search'>", true],
    ["<input type='checkbox'>", false],
    ["<textarea></textarea>", true],
    ["<select></select>", true],
    ["<div contenteditable='true'></div>", true],
    ["<div class='cm-editor'><div class='cm-line'><span id='t'>x</span></div></div>", true],
    ["<button>b</button>", false],
  ])("%s -> %s", (html, want) => {
    const target = html.includes("id='t'") ? el(html, "#t") : el(html);
    expect(isTypingTarget(target)).toBe(want);
  });
});

describe("globalKeyAction", () => {
  const input = () => el("<input>");
  it.each<[string, KeyLike, boolean, string | null]>([
    ["Ctrl+K in a field still opens the palette", key("k", { ctrlKey: true, target: input() }), false, "toggle-palette"],
    ["⌘K on macOS", key("k", { metaKey: true }), true, "toggle-palette"],
    ["Ctrl+, opens settings", key(",", { ctrlKey: true, target: input() }), false, "toggle-settings"],
    ["Ctrl+Shift+P toggles the mini view", key("P", { ctrlKey: true, shiftKey: true }), false, "toggle-pip"],
    ["Ctrl+Z undoes", key("Z", { ctrlKey: true }), false, "undo"],
    ["Ctrl+Shift+Z redoes", key("z", { ctrlKey: true, shiftKey: true }), false, "redo"],
    ["Ctrl+Z in a field types", key("z", { ctrlKey: true, target: input() }), false, null],
    ["V selects", key("V"), false, "tool-select"],
    ["h pans", key("h"), false, "tool-hand"],
    ["V in a field types", key("v", { target: input() }), false, null],
    ["V while composing", key("v", { isComposing: true }), false, null],
    ["H with keyCode 229 (IME)", key("h", { keyCode: 229 }), false, null],
    ["Ctrl+V is not the tool", key("v", { ctrlKey: true }), false, null],
    ["? opens the list", key("?", { shiftKey: true }), false, "toggle-shortcuts"],
    ["? in the minutes editor types", key("?", { target: el("<div class='cm-editor'><p>a</p></div>", "p") }), false, null],
    ["Shift+D toggles tuning", key("D", { shiftKey: true }), false, "toggle-tuning"],
    ["d alone does nothing", key("d"), false, null],
    ["Ctrl+W closes the tab on Linux", key("w", { ctrlKey: true }), false, "close-tab"],
    ["Ctrl+W does nothing on macOS", key("w", { ctrlKey: true }), true, null],
    ["⌘W closes the tab on macOS", key("w", { metaKey: true }), true, "close-tab"],
    ["Ctrl+T new board", key("t", { ctrlKey: true }), false, "new-board"],
    ["Ctrl+E export", key("e", { ctrlKey: true }), false, "export-json"],
  ])("%s", (_name, e, mac, want) => {
    expect(globalKeyAction(e, mac)).toBe(want);
  });
});
