// Views and hooks that other modules supply, found by file name. A module that is
// not there yet leaves its place empty; each present one becomes its own chunk.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import { useSpeechPipelineStandIn, type PipelineParams, type PipelineResult } from "./pipelinePort";

type AnyProps = Record<string, unknown>;
type Loader = () => Promise<Record<string, unknown>>;

const lazyModules = import.meta.glob<Record<string, unknown>>([
  "/minutes/**/TranscriptView.tsx",
  "/celestial/**/CelestialCanvas.tsx",
  "/settings/**/SettingsModal.tsx",
  "/app/**/OnboardingModal.tsx",
  "/app/**/NewBoardModal.tsx",
  "/app/**/KeyboardShortcutsModal.tsx",
  "/app/**/CommandPalette.tsx",
  "/app/**/PipView.tsx",
  "/app/**/MascotDock.tsx",
  "/app/**/TakoMascot.tsx",
  "/graph/**/LogSidebar.tsx",
  "/graph/**/NodeToolbar.tsx",
  "/graph/**/HonneOverlay.tsx",
  "/graph/**/DebugTuningPanel.tsx",
  "/settings/**/DebugTuningPanel.tsx",
]);

const eagerHooks = import.meta.glob<Record<string, unknown>>(["/graph/**/useSpeechPipeline.ts", "/speech/**/useSpeechPipeline.ts"], {
  eager: true,
});

function findLoader(name: string): Loader | null {
  for (const [path, load] of Object.entries(lazyModules)) if (path.endsWith(`/${name}.tsx`)) return load as Loader;
  return null;
}

const cache = new Map<string, LazyExoticComponent<ComponentType<AnyProps>> | null>();

/** The named view as a lazily loaded component, or null when no module supplies it. */
export function optionalView(name: string): LazyExoticComponent<ComponentType<AnyProps>> | null {
  if (cache.has(name)) return cache.get(name)!;
  const load = findLoader(name);
  const view = load
    ? lazy(async () => {
        const mod = await load();
        const c = (mod.default ?? mod[name]) as ComponentType<AnyProps> | undefined;
        return { default: c ?? (() => null) };
      })
    : null;
  cache.set(name, view);
  return view;
}

type PipelineHook = (p: PipelineParams) => PipelineResult;

/** The live recording pipeline when its module is present, else the stand-in. */
export const useSpeechPipeline: PipelineHook = (() => {
  for (const mod of Object.values(eagerHooks)) {
    const hook = mod.useSpeechPipeline as PipelineHook | undefined;
    if (typeof hook === "function") return hook;
  }
  return useSpeechPipelineStandIn;
})();
