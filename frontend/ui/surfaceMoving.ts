// A view that drags a large surface under the pointer (the graph canvas while its viewport
// moves) says so on the window; the background then holds its halo instead of redrawing the
// whole window on every frame of the drag, and catches up once the drag ends.

export const SURFACE_MOVING_EVENT = "tessivo:surface-moving";

export function announceSurfaceMoving(moving: boolean): void {
  window.dispatchEvent(new CustomEvent<boolean>(SURFACE_MOVING_EVENT, { detail: moving }));
}
