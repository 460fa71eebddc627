// Open boards whose file another program deleted: they stay open with their state, nothing of
// them is written, until the user writes them again or closes them.

export interface GoneFile {
  id: string;
  /** The file as the user knew it (relative to the vault). */
  file: string;
}

export interface GoneFiles {
  has(id: string): boolean;
  /** Where the file was (null: not known). */
  pathOf(id: string): string | null;
  mark(id: string, rel: string | null, name: string): void;
  unmark(id: string): void;
  /** Shows the notice again: the active board's first. */
  publish(): void;
}

export function createGoneFiles(show: (gone: GoneFile | null) => void, activeId: () => string): GoneFiles {
  const gone = new Map<string, { rel: string | null; name: string }>();
  let shown: string | null = null;
  function publish() {
    const id = gone.has(activeId()) ? activeId() : (gone.keys().next().value ?? null);
    const key = id === null ? null : `${id}\n${gone.get(id)!.rel}`;
    if (key === shown) return;
    shown = key;
    show(id === null ? null : { id, file: gone.get(id)!.rel ?? `${gone.get(id)!.name}.md` });
  }
  return {
    has: (id) => gone.has(id),
    pathOf: (id) => gone.get(id)?.rel ?? null,
    mark(id, rel, name) {
      gone.set(id, { rel, name });
      publish();
    },
    unmark(id) {
      if (!gone.delete(id)) return;
      publish();
    },
    publish,
  };
}
