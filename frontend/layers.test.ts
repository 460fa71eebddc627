// The layer chain as ESLint applies it to files at every depth.
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";

const eslint = new ESLint({ cwd: import.meta.dirname });

async function restricted(filePath: string, from: string): Promise<boolean> {
  const [result] = await eslint.lintText(`import { x } from "${from}";\nexport const y = x;\n`, { filePath });
  return result.messages.some((m) => m.ruleId === "no-restricted-imports");
}

describe("the layer chain", () => {
  it.each([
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
  ])("%s importing %s is refused: %s", async (file, from, refused) => {
    expect(await restricted(file, from)).toBe(refused);
  });
});
