// What the formatter shows: its state, a banner that clears itself, and a pending polish; with listeners.
import { BANNER_MS } from "./formatterRules";
import type { FormatterBanner, FormatterState, FormatterView } from "./minutesFormatter";

export interface ViewEmitter {
  get(): FormatterView;
  patch(p: Partial<FormatterView>): void;
  setState(state: FormatterState): void;
  showBanner(kind: FormatterBanner["kind"], message: string): void;
  subscribe(listener: () => void): () => void;
  dispose(): void;
}

export function createViewEmitter(): ViewEmitter {
  let view: FormatterView = { formatterState: "idle", formatterBanner: null, pendingPolish: null };
  const listeners = new Set<() => void>();
  const bannerTimers = new Set<ReturnType<typeof setTimeout>>();
  const patch = (p: Partial<FormatterView>) => {
    view = { ...view, ...p };
    for (const l of listeners) l();
  };
  return {
    get: () => view,
    patch,
    setState: (formatterState) => patch({ formatterState }),
    showBanner(kind, message) {
      patch({ formatterBanner: { kind, message } });
      // Every banner clears the area after its time, a newer one included.
      const t = setTimeout(() => {
        bannerTimers.delete(t);
        patch({ formatterBanner: null });
      }, BANNER_MS);
      bannerTimers.add(t);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dispose() {
      for (const t of bannerTimers) clearTimeout(t);
      bannerTimers.clear();
      listeners.clear();
    },
  };
}
