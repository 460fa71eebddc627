import { afterEach, describe, expect, it, vi } from "vitest";
import { holdPresses, pressAgain, pressOf } from "./heldPress";

afterEach(() => document.body.replaceChildren());

/** A strip as the entry draws it and as the root does, the same controls in both. */
function strip(): HTMLElement {
  const el = document.createElement("div");
  el.innerHTML = `
    <button aria-label="ホーム"><svg><path d="M0 0"/></svg></button>
    <div role="tab" title="定例"><span class="name">定例</span></div>
    <div role="tab" title="定例"><span class="name">定例</span></div>
    <button>新しいボード</button>
    <button disabled>書き出す</button>
    <span class="gap">·</span>`;
  document.body.append(el);
  return el;
}

describe("a press held on a drawn view", () => {
  it.each([
    ["an icon inside a button", "button path", 0],
    ["the second of two tabs of one name", "[role=tab]:nth-of-type(2) .name", 2],
    ["a button by its text", "button:nth-of-type(2)", 3],
  ])("is made again on the root's own control: %s", (_, css, pressed) => {
    const drawn = strip();
    const live = strip();
    const clicks = vi.fn();
    [...live.children].forEach((c, i) => c.addEventListener("click", () => clicks(i)));
    const press = pressOf(drawn, drawn.querySelector(css));
    expect(press).not.toBeNull();
    expect(pressAgain(live, press!)).toBe(true);
    expect(clicks.mock.calls).toEqual([[pressed]]);
  });

  it("is nothing off the controls, and not made on a disabled one or one the root does not show", () => {
    const drawn = strip();
    expect(pressOf(drawn, drawn.querySelector(".gap"))).toBeNull();
    expect(pressAgain(strip(), pressOf(drawn, drawn.querySelector("[disabled]"))!)).toBe(false);
    expect(pressAgain(document.createElement("div"), pressOf(drawn, drawn.querySelector("button"))!)).toBe(false);
  });

  it("is held from the drawn view's own handlers until released, the last one kept", () => {
    const drawn = strip();
    const own = vi.fn();
    drawn.querySelector("button")!.addEventListener("click", own);
    const hold = holdPresses(drawn);
    drawn.querySelector<HTMLElement>("button path")?.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    drawn.querySelector<HTMLElement>(".gap")!.click();
    expect(own).not.toHaveBeenCalled();
    expect(hold.release()).toEqual(pressOf(drawn, drawn.querySelector("button")));
    drawn.querySelector("button")!.click();
    expect(own).toHaveBeenCalledTimes(1);
  });
});
