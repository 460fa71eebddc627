import { afterEach, describe, expect, it } from "vitest";
import { dropMissingFaces, withoutMissingFaces } from "./fontStacks";

const installed = new Set(["noto sans cjk jp", "noto color emoji", "dejavu sans mono", "inter tight"]);

describe("withoutMissingFaces", () => {
  it.each([
    [
      '"SF Pro Display", "Inter Tight", system-ui, "Noto Sans CJK JP", "Noto Color Emoji", sans-serif',
      '"Inter Tight", system-ui, "Noto Sans CJK JP", "Noto Color Emoji", sans-serif',
    ],
    // Keywords and unquoted names stay; a name is matched whatever its case.
    ['ui-monospace, "SF Mono", "dejavu SANS mono", monospace', 'ui-monospace, "dejavu SANS mono", monospace'],
    // A comma inside a quoted name does not split it.
    ["'Odd, Face', 'Noto Sans CJK JP',sans-serif", "'Noto Sans CJK JP', sans-serif"],
    ['"Missing"', ""],
  ])("%s", (stack, kept) => {
    expect(withoutMissingFaces(stack, installed)).toBe(kept);
  });
});

describe("dropMissingFaces", () => {
  afterEach(() => {
    document.head.innerHTML = "";
    document.documentElement.removeAttribute("style");
  });

  function theme(): void {
    const style = document.createElement("style");
    style.textContent = `:root { --font-ui: "SF Pro Display", system-ui, "Noto Sans CJK JP", sans-serif; --font-mono: "DejaVu Sans Mono", monospace; }`;
    document.head.append(style);
  }

  it("sets the stacks that lose a face on the root and leaves the others to the style sheet", () => {
    theme();
    dropMissingFaces(document.documentElement, installed);
    const root = document.documentElement.style;
    expect(root.getPropertyValue("--font-ui")).toBe('system-ui, "Noto Sans CJK JP", sans-serif');
    expect(root.getPropertyValue("--font-mono")).toBe("");
  });

  it("changes nothing outside the shell", () => {
    theme();
    dropMissingFaces(document.documentElement, null);
    expect(document.documentElement.getAttribute("style")).toBeNull();
  });
});
