// The line cap as ESLint applies it: source files keep it, tests have none.
import { ESLint } from "eslint";
import { beforeAll, describe, expect, it } from "vitest";

const CASES: [file: string, capped: boolean][] = [
  ["session/long.ts", true],
  ["app/Long.tsx", true],
  ["session/long.test.ts", false],
  ["app/Long.test.tsx", false],
];
const long = Array.from({ length: 450 }, (_, i) => `export const v${i} = ${i};`).join("\n") + "\n";
const capped = new Map<string, boolean>();

// ESLint's start-up and the lint runs once here, so no single case pays them against its time limit.
beforeAll(async () => {
  const eslint = new ESLint({ cwd: import.meta.dirname });
  for (const [file] of CASES) {
    const [result] = await eslint.lintText(long, { filePath: `${import.meta.dirname}/${file}` });
    capped.set(file, result.messages.some((m) => m.ruleId === "max-lines"));
  }
}, 60_000);

describe("max-lines", () => {
  it.each(CASES)("%s of 450 lines is capped: %s", (file, expected) => {
    expect(capped.get(file)).toBe(expected);
  });
});
