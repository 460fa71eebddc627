// scanVault over real files in a temporary folder, through the fake shell's fs commands.
import * as nodeFs from "node:fs";
import * as os from "node:os";
import * as nodePath from "node:path";
import { bench, describe } from "vitest";
import { emptySnapshot } from "../model/boards";
import { installFakeShell } from "../test/fakeShell";
import { writeBoardFile } from "./boardFile";
import { scanVault } from "./vaultFiles";

function vaultWith(count: number): string {
  const root = nodeFs.mkdtempSync(nodePath.join(os.tmpdir(), "tessivo-bench-"));
  const vault = nodePath.join(root, "vault");
  nodeFs.mkdirSync(nodePath.join(vault, "archive"), { recursive: true });
  const snapshot = {
    ...emptySnapshot(),
    nodes: Array.from({ length: 40 }, (_, i) => ({
      id: `node-${i}`,
      type: "tessivoNode",
      position: { x: i, y: i },
      data: { label: "議題について話した内容", trigger: null },
    })),
  };
  for (let i = 0; i < count; i++) {
    const text = writeBoardFile({ id: `board-${1700000000000 + i}-abcde`, name: `会議 ${i}`, kind: "board", createdAt: i }, snapshot, i);
    nodeFs.writeFileSync(nodePath.join(vault, i % 10 === 0 ? "archive" : "", `meeting-${i}.md`), text);
  }
  return root;
}

describe("scanVault", () => {
  for (const count of [100, 2000]) {
    const root = vaultWith(count);
    bench(
      `${count} board files`,
      async () => {
        installFakeShell({ diskRoot: root });
        await scanVault("/vault");
      },
      { teardown: () => void 0 },
    );
  }
});
