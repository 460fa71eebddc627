// The layer chain as ESLint applies it to files at every depth, to static and dynamic imports alike.
import { ESLint } from "eslint";
import { beforeAll, describe, expect, it } from "vitest";

type Case = [file: string, from: string, refused: boolean];

const CASES: Case[] = [
  ["session/x.ts", "../graph/graphStore", true],
  ["session/x.ts", "../model/types", false],
  ["settings/x.ts", "../ai/aiConfig", true],
  ["graph/canvas/x.ts", "../../minutes/minutesSink", true],
  ["graph/canvas/x.ts", "../../ui/icons", false],
  ["graph/canvas/x.ts", "../store/addNodes", false],
  ["app/settings/x.tsx", "../../graph/graphStore", false],
  ["app/settings/x.tsx", "../../settings/settingsStore", false],
  ["text/x.ts", "../model/textCut", false],
  ["model/x.ts", "../text/tokens", true],
  ["vault/x.ts", "../test/fakeShell", true],
  ["vault/x.test.ts", "../test/fakeShell", false],
  ["speech/x.ts", "../vault/vaultFiles", true],
];

const sources = {
  static: (from: string) => `import { x } from "${from}";\nexport const y = x;\n`,
  dynamic: (from: string) => `export const load = () => import("${from}");\n`,
};
type Form = keyof typeof sources;

/** Rule ids that refused each case's import, keyed by form, file and source. */
const refusals = new Map<string, string[]>();
const key = (form: Form, file: string, from: string) => `${form} ${file} ${from}`;

// ESLint's start-up and every lint run once here, so no single case pays them against its time limit.
beforeAll(async () => {
  const eslint = new ESLint({ cwd: import.meta.dirname });
  const runs = CASES.flatMap(([file, from]) =>
    (Object.keys(sources) as Form[]).map(async (form) => {
      const [result] = await eslint.lintText(sources[form](from), { filePath: file });
      const ids = result.messages.map((m) => m.ruleId ?? "");
      refusals.set(key(form, file, from), ids.filter((id) => id.startsWith("no-restricted-")));
    }),
  );
  await Promise.all(runs);
}, 120_000);

describe("the layer chain", () => {
  it.each(CASES)("%s importing %s is refused: %s", (file, from, refused) => {
    expect(refusals.get(key("static", file, from))).toEqual(refused ? ["no-restricted-imports"] : []);
  });

  it.each(CASES)("%s loading %s with import() is refused: %s", (file, from, refused) => {
    expect(refusals.get(key("dynamic", file, from))).toEqual(refused ? ["no-restricted-syntax"] : []);
  });
});

describe("unit tests and the clock", () => {
  it.each([
    ["a sleep on real time", "await new Promise((r) => setTimeout(r, 30));", true],
    ["a wall-clock cap", "const t = performance.now();\nexpect(performance.now() - t).toBeLessThan(5000);", true],
    ["a helper's sleep", "await sleep(200);", true],
    ["a turn of the event loop", "await new Promise((r) => setTimeout(r, 0));", false],
    ["a fake clock moved", "vi.advanceTimersByTime(5000);", false],
  ])("%s in a test file is refused: %s", async (_, body, refused) => {
    const eslint = new ESLint({ cwd: import.meta.dirname });
    const source = `import { expect, vi } from "vitest";\ndeclare const sleep: (ms: number) => Promise<void>;\nexport async function t() {\n${body}\nvoid expect; void vi;\n}\n`;
    const [test] = await eslint.lintText(source, { filePath: "graph/x.test.ts" });
    const [plain] = await eslint.lintText(source, { filePath: "graph/x.ts" });
    const clockRefusals = (r: ESLint.LintResult) => r.messages.filter((m) => m.ruleId === "no-restricted-syntax").length;
    expect(clockRefusals(test) > 0).toBe(refused);
    // Code outside tests may time itself (benchmarks, the page's own clocks).
    expect(clockRefusals(plain)).toBe(0);
  }, 60_000);
});
