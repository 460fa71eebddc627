import { lazy, type ComponentType, type LazyExoticComponent } from "react";

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- as React.lazy takes any component
export type PreloadableLazy<T extends ComponentType<any>> = LazyExoticComponent<T> & {
  /** Starts loading the code (once) before the component is first rendered. */
  preload: () => Promise<unknown>;
};

/**
 * React's lazy component whose code can be loaded ahead. Once loaded, its first render goes
 * straight through instead of suspending for a turn (React takes a thenable that answers at
 * once as loaded), so a view whose parts were preloaded draws in one pass.
 */
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- as React.lazy takes any component
export function preloadableLazy<T extends ComponentType<any>>(load: () => Promise<{ default: T }>): PreloadableLazy<T> {
  let loaded: { default: T } | null = null;
  let loading: Promise<{ default: T }> | null = null;
  const preload = () =>
    (loading ??= load().then((m) => {
      loaded = m;
      return m;
    }));
  const component = lazy<T>(() => {
    if (!loaded) return preload();
    const ready = loaded;
    return { then: (resolve: (m: { default: T }) => void) => resolve(ready) } as Promise<{ default: T }>;
  });
  return Object.assign(component, { preload });
}
