// Which palette commands a query shows, and how they are grouped.

export interface PaletteEntry {
  id: string;
  label: string;
  description?: string;
  group: string;
}

/** Blank query: all; else label, description or group containing the query, ignoring case. */
export function filterCommands<T extends PaletteEntry>(commands: readonly T[], query: string): T[] {
  if (!query.trim()) return [...commands];
  const q = query.toLowerCase();
  return commands.filter((c) => [c.label, c.description ?? "", c.group].some((f) => f.toLowerCase().includes(q)));
}

/** Groups in order of first appearance; each item keeps its index in the filtered list. */
export function groupCommands<T extends PaletteEntry>(filtered: readonly T[]): { group: string; items: { command: T; index: number }[] }[] {
  const groups: { group: string; items: { command: T; index: number }[] }[] = [];
  filtered.forEach((command, index) => {
    let g = groups.find((x) => x.group === command.group);
    if (!g) groups.push((g = { group: command.group, items: [] }));
    g.items.push({ command, index });
  });
  return groups;
}
