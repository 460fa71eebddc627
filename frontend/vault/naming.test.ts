import { describe, expect, it } from "vitest";
import { fileNameFitsBase, isLegacyFileName, slugifyTitle, trashFileName, trashStamp, uniqueFileName } from "./naming";

describe("slugifyTitle", () => {
  it.each([
    ["My Plan / Q3", "my-plan-q3"],
    ["週次 定例\u3000会議", "週次-定例-会議"],
    ["...", "board"],
    ["", "board"],
    [null, "board"],
    ["   ", "board"],
    ["Weekly: Plan?", "weekly-plan"],
    ['a*b?c"d<e>f|g\\h', "a-b-c-d-e-f-g-h"],
    ["a\u0000b\nc\td", "a-b-c-d"],
    [".hidden", "hidden"],
    ["-.x", "x"],
    ["../../etc/passwd", "etc-passwd"],
    ["ÄÖ Straße ABC", "ÄÖ-straße-abc"],
    ["--a--b--", "a-b"],
    ["x".repeat(49) + "-yz", "x".repeat(49)],
    ["あ".repeat(49) + "😀", "あ".repeat(49)],
    ["あ".repeat(48) + "😀", "あ".repeat(48) + "😀"],
  ])("%j → %j", (title, slug) => {
    expect(slugifyTitle(title)).toBe(slug);
  });

  it("never gives a name with a separator, a leading dot, or a broken pair", () => {
    for (const t of ["/", "\\..\\", ". . .", "a/.b", "😀".repeat(30), ".-.-.x"]) {
      const s = slugifyTitle(t);
      expect(s).not.toMatch(/[/\\]|^\./);
      expect(s.length).toBeLessThanOrEqual(50);
      expect(s).toBe(s.normalize());
      expect(/[\ud800-\udbff]$/.test(s)).toBe(false);
    }
  });
});

describe("uniqueFileName", () => {
  it.each([
    [[], "plan.md"],
    [["plan.md"], "plan-2.md"],
    [["plan.md", "plan-2.md", "plan-3.md"], "plan-4.md"],
    [["Plan.md"], "plan.md"],
  ])("with %j taken gives %s", (taken, name) => {
    expect(uniqueFileName("plan", new Set(taken))).toBe(name);
  });

  it("falls back to a time stamp when 2 to 999 are taken", () => {
    const taken = new Set(["plan.md", ...Array.from({ length: 998 }, (_, i) => `plan-${i + 2}.md`)]);
    expect(uniqueFileName("plan", taken, 1234)).toBe("plan-1234.md");
  });
});

describe("file name rules", () => {
  it.each([
    ["meeting.md", "meeting", true],
    ["meeting-7.md", "meeting", true],
    ["meeting-x.md", "meeting", false],
    ["meeting-.md", "meeting", false],
    ["meetings.md", "meeting", false],
  ])("%s fits base %s: %s", (name, base, fits) => {
    expect(fileNameFitsBase(name, base)).toBe(fits);
  });

  it.each([
    ["board-1700000000000-abc12.md", true],
    ["board-1700000000000-ABCDE.md", true],
    ["board-17-x.md", true],
    ["board-x-abc.md", false],
    ["board-1700000000000-abc12.txt", false],
    ["weekly.md", false],
  ])("%s is a legacy name: %s", (name, legacy) => {
    expect(isLegacyFileName(name)).toBe(legacy);
  });

  it("stamps trash names and reads the stamps back", () => {
    const t = Date.UTC(2026, 0, 5, 9, 7, 3, 42);
    expect(trashFileName("weekly.md", t)).toBe("weekly-2026-01-05T09-07-03-042Z.md");
    expect(trashStamp("weekly-2026-01-05T09-07-03-042Z.md")).toBe(t);
    expect(trashStamp("notes.md")).toBeNull();
    expect(trashStamp("x-2026-13-45T99-00-00-000Z.md")).toBeNull();
  });
});
