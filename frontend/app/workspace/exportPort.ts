// The board exports (JSON and PNG) of the vault module, found by their names.
const vaultModules = import.meta.glob<Record<string, unknown>>(["/vault/*.ts", "!/vault/*.test.ts"], { eager: true });

function find<T>(name: string): T | null {
  for (const mod of Object.values(vaultModules)) if (typeof mod[name] === "function") return mod[name] as T;
  return null;
}

/** Save dialog and JSON file of one board. */
export async function exportBoardJson(id: string): Promise<void> {
  const fn = find<(id: string) => Promise<void>>("exportBoardJson");
  if (!fn) throw "書き出し機能を読み込めませんでした";
  await fn(id);
}

/** Save dialog and PNG file of the active graph board, drawn by the canvas's renderer. */
export async function exportBoardPng(render: (() => Promise<string>) | null): Promise<void> {
  const fn = find<(render?: (() => Promise<string>) | null) => Promise<void>>("exportBoardPng");
  if (!fn) throw "書き出し機能を読み込めませんでした";
  await fn(render);
}
