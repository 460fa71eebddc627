// A view that drags a large surface under the pointer (the graph canvas while its viewport
// moves) says so here; the background then holds its halo instead of redrawing the whole
// window on every frame of the drag, and catches up once the drag ends.
import { create } from "zustand";

export const useSurfaceMoving = create<{ moving: boolean }>(() => ({ moving: false }));

export function announceSurfaceMoving(moving: boolean): void {
  useSurfaceMoving.setState({ moving });
}
