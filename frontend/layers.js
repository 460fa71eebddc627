// The front end's one-way chain: a folder may import only from folders on the lines above it.
// Folders on one line do not import each other. test/ (test helpers) is open to tests only.
export const LAYERS = [
  ["platform"],
  ["model"],
  ["text"],
  ["settings"],
  ["speech", "ai", "vault"],
  ["session"],
  ["ui"],
  ["graph", "minutes", "celestial"],
  ["app"],
  ["src"],
];

const ALL = LAYERS.flat();

/**
 * Unit tests do not race the clock: they move a fake clock (vi.useFakeTimers, the project's
 * `Clock`) or wait for what they look for, and time nothing; timings are benchmarks' (*.bench.ts).
 */
export const TEST_CLOCK_RULES = [
  {
    selector: "CallExpression[callee.name='setTimeout'][arguments.1.type='Literal'][arguments.1.value>0]",
    message: "A test waits for an event or moves a fake clock, not for real time.",
  },
  { selector: "CallExpression[callee.name='sleep']", message: "A test waits for an event or moves a fake clock, not for real time." },
  {
    selector: "MemberExpression[object.name='performance'][property.name='now']",
    message: "A test asserts no wall-clock time; timings are benchmarks (*.bench.ts), compared with a reference run.",
  },
];
const MAX_DEPTH = 5;

/** What a folder must not import: every folder on its own line and below it, and test helpers outside tests. */
function forbiddenFor(folder) {
  const level = LAYERS.findIndex((line) => line.includes(folder));
  return ALL.filter((other) => other !== folder && LAYERS.findIndex((line) => line.includes(other)) >= level);
}

/**
 * The same patterns for a dynamic `import("…")`, which no-restricted-imports does not look at: a
 * selector per pattern, its regular expression with the slashes escaped as a selector needs them.
 */
function dynamicImportRule(patterns) {
  return patterns.map(({ regex, message }) => ({
    selector: `ImportExpression[source.value=/${regex.replaceAll("/", "\\/")}/]`,
    message,
  }));
}

/**
 * ESLint config blocks, one per folder and file depth: a relative import climbs exactly as many
 * folders as the file is deep to reach another top-level folder, so the pattern knows which one it names.
 */
export function layerRules() {
  const blocks = [];
  for (const folder of ALL) {
    const forbidden = forbiddenFor(folder);
    for (let depth = 1; depth <= MAX_DEPTH; depth += 1) {
      const files = `${folder}/${"*/".repeat(depth - 1)}*.{ts,tsx}`;
      const up = "\\.\\./".repeat(depth);
      const patterns =
        forbidden.length === 0
          ? []
          : [{ regex: `^${up}(${forbidden.join("|")})(/|$)`, message: `${folder}/ sits below these folders in the layer chain (frontend/layers.js).` }];
      const testOnly = { regex: `^${up}test(/|$)`, message: "Test helpers are for tests." };
      blocks.push({
        files: [files],
        ignores: ["**/*.test.{ts,tsx}", "**/*.bench.ts"],
        rules: {
          "no-restricted-imports": ["error", { patterns: [...patterns, testOnly] }],
          "no-restricted-syntax": ["error", ...dynamicImportRule([...patterns, testOnly])],
        },
      });
      blocks.push({
        files: [`${folder}/${"*/".repeat(depth - 1)}*.{test,bench}.{ts,tsx}`],
        rules: {
          ...(patterns.length > 0 ? { "no-restricted-imports": ["error", { patterns }] } : {}),
          "no-restricted-syntax": ["error", ...dynamicImportRule(patterns)],
        },
      });
      blocks.push({
        files: [`${folder}/${"*/".repeat(depth - 1)}*.test.{ts,tsx}`],
        rules: { "no-restricted-syntax": ["error", ...dynamicImportRule(patterns), ...TEST_CLOCK_RULES] },
      });
    }
  }
  return blocks;
}
