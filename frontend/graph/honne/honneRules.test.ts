import { describe, expect, it } from "vitest";
import { chooseHonneKind, readFlag, readGayaVariety, readHonneLanguage, readHonneStyle, readInnerVariety, type KindChoice } from "./honneRules";

/** A random source that answers the given draws in turn. */
const draws = (...values: number[]) => {
  let i = 0;
  return () => {
    if (i >= values.length) throw new Error("unexpected draw");
    return values[i++];
  };
};

describe("choosing a quip's kind", () => {
  const base: KindChoice = { style: "gaya", gaya: "mix", inner: "mix", hasTwoEarlier: true };
  it.each([
    ["gaya snark", { gaya: "snark" }, [], "gaya-snark"],
    ["gaya contradiction with two earlier", { gaya: "contradiction" }, [], "gaya-contradiction"],
    ["gaya contradiction with one earlier", { gaya: "contradiction", hasTwoEarlier: false }, [], "gaya-snark"],
    ["gaya mix, low draw", {}, [0.2], "gaya-snark"],
    ["gaya mix, high draw", {}, [0.7], "gaya-contradiction"],
    ["gaya mix drawing contradiction without history", { hasTwoEarlier: false }, [0.7], "gaya-snark"],
    ["inner opposite", { style: "inner", inner: "opposite" }, [], "inner-opposite"],
    ["inner excess", { style: "inner", inner: "excess" }, [], "inner-excess"],
    ["inner mix, low draw", { style: "inner" }, [0.1], "inner-opposite"],
    ["inner mix, high draw", { style: "inner" }, [0.9], "inner-excess"],
    ["mixed taking the onlooker", { style: "mixed", gaya: "snark" }, [0.3], "gaya-snark"],
    ["mixed taking the inner voice", { style: "mixed", inner: "excess" }, [0.6], "inner-excess"],
    ["mixed with both mixes", { style: "mixed" }, [0.6, 0.2], "inner-opposite"],
  ] as const)("%s", (_name, over, random, kind) => {
    expect(chooseHonneKind({ ...base, ...over }, draws(...random))).toBe(kind);
  });

  it("gives every kind a fair share when everything is left to chance", () => {
    const counts = new Map<string, number>();
    for (let i = 0; i < 4000; i++) {
      const k = chooseHonneKind({ style: "mixed", gaya: "mix", inner: "mix", hasTwoEarlier: true });
      counts.set(k, (counts.get(k) ?? 0) + 1);
    }
    expect([...counts.keys()].sort()).toEqual(["gaya-contradiction", "gaya-snark", "inner-excess", "inner-opposite"]);
    for (const n of counts.values()) expect(n).toBeGreaterThan(800);
  });
});

describe("reading stored quip settings", () => {
  it.each([
    [true, true],
    [false, false],
    ["true", false],
    [1, false],
    [null, false],
  ])("flag %j reads %j", (stored, read) => expect(readFlag(stored)).toBe(read));

  it.each([
    ["gaya", "gaya"],
    ["inner", "inner"],
    ["mixed", "mixed"],
    ["snark", "gaya"],
    ["contradiction", "gaya"],
    ["opposite", "mixed"],
    [null, "mixed"],
    [3, "mixed"],
  ])("style %j reads %j", (stored, read) => expect(readHonneStyle(stored)).toBe(read));

  it("falls back to mix, mix and ja for values outside their ranges", () => {
    expect(["snark", "contradiction", "mix", "opposite", null].map(readGayaVariety)).toEqual(["snark", "contradiction", "mix", "mix", "mix"]);
    expect(["opposite", "excess", "mix", "snark", undefined].map(readInnerVariety)).toEqual(["opposite", "excess", "mix", "mix", "mix"]);
    expect(["ja", "en", "EN", "fr", null].map(readHonneLanguage)).toEqual(["ja", "en", "ja", "ja", "ja"]);
  });
});
