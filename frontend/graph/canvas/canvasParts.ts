// The canvas's parts with code of their own, loaded on first use or ahead of it.
import { preloadableLazy } from "../../ui/preloadableLazy";

export const BottomToolbar = preloadableLazy(() => import("../../ui/BottomToolbar"));
export const SelectionToolbar = preloadableLazy(() => import("../NodeToolbar"));
export const HonneOverlay = preloadableLazy(() => import("../honne/HonneOverlay"));
export const MascotDock = preloadableLazy(() => import("../../ui/mascot/MascotDock"));

/** Settles once every part is loaded or failed: a part that fails here fails again, visibly,
 *  where it is rendered. */
export function preloadCanvasParts(): Promise<void> {
  return Promise.allSettled([BottomToolbar, SelectionToolbar, HonneOverlay, MascotDock].map((part) => part.preload())).then(() => {});
}
