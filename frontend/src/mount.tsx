// Renders the application into the entry page's root element.
import { StrictMode } from "react";
import { createRoot, hydrateRoot } from "react-dom/client";
import { AppRoot } from "../app/AppRoot";
import { readsLandOnEmptyHome, type DrawnHome } from "../app/root/startup/firstView";
import type { DrawnBoard } from "../app/root/startup/restoredBoard";
import { finishStartupReads } from "../app/workspace/startup";
import { beginStartupReads } from "../app/workspace/startupReads";
import { TakoMascot } from "../ui/MascotFigure";

/**
 * Renders the root. Over a home view the entry drew, once the reads confirm that start-up lands
 * on it, the root takes those elements over as its first render: the window keeps what it
 * painted. When the reads land elsewhere the drawn view gives way to the root. A press held on
 * a drawn view is made again on the root's own view once it is up.
 */
export async function mountApp(root: HTMLElement, drawn: DrawnHome | null, drawnBoard: DrawnBoard | null): Promise<void> {
  let pressed = () => drawnBoard?.release() ?? null;
  if (drawn) {
    const reads = beginStartupReads();
    await reads.settings;
    if (readsLandOnEmptyHome(await reads.vault)) {
      // Tako's code in first, so its drawn figure is taken over in the same pass.
      const [found] = await Promise.all([finishStartupReads(), TakoMascot.preload().catch(() => {})]);
      hydrateRoot(
        root,
        <StrictMode>
          <AppRoot found={found} />
        </StrictMode>,
        // A drawn view that differs from the root's first render is drawn again; say why.
        { onRecoverableError: (error) => console.error("the drawn home view was drawn again:", error) },
      );
      drawn.release(true);
      return;
    }
    const held = drawn.release(false);
    pressed = () => held;
    root.replaceChildren();
  }
  createRoot(root).render(
    <StrictMode>
      <AppRoot pressed={pressed} />
    </StrictMode>,
  );
}
