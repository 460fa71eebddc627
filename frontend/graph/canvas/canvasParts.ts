// The canvas's parts with code of their own, loaded on first use or ahead of it.
import { preloadableLazy } from "../../ui/preloadableLazy";

export const BottomToolbar = preloadableLazy(() => import("../../ui/BottomToolbar"));
export const SelectionToolbar = preloadableLazy(() => import("../NodeToolbar"));
export const HonneOverlay = preloadableLazy(() => import("../honne/HonneOverlay"));
export const MascotDock = preloadableLazy(() => import("../../ui/mascot/MascotDock"));

export function preloadCanvasParts(): void {
  // A part that fails here fails again, visibly, where it is rendered.
  for (const part of [BottomToolbar, SelectionToolbar, HonneOverlay, MascotDock]) part.preload().catch(() => {});
}
