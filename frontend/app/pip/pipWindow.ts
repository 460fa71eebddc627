// Window sizing for the mini view: remember the workspace size, shrink and keep
// above; on return restore the minimum and the remembered size.
import { appWindow, type Size } from "../../platform/window";

export const PIP_SIZE: Size = { width: 320, height: 380 };
export const PIP_MIN_SIZE: Size = { width: 260, height: 240 };
export const MAIN_MIN_SIZE: Size = { width: 900, height: 600 };
export const MAIN_FALLBACK_SIZE: Size = { width: 1280, height: 800 };

export type PipWindowCalls = Pick<typeof appWindow, "innerSize" | "setMinSize" | "setSize" | "setAlwaysOnTop">;

export interface PipToggleDeps {
  /** Whether the mini view shows now, and whether it may be entered. */
  state: () => { pip: boolean; canEnter: boolean };
  setPip: (on: boolean) => void;
  win?: PipWindowCalls;
}

/** The switch between workspace and mini view; the returned promise ends when the window calls have. */
export function createPipToggle(deps: PipToggleDeps): () => Promise<void> {
  const win = deps.win ?? appWindow;
  let remembered: Size | null = null;
  // A toggle's window calls wait for the previous toggle's, so sizes never interleave.
  let chain: Promise<void> = Promise.resolve();
  return () => {
    const { pip, canEnter } = deps.state();
    const entering = !pip;
    if (entering && !canEnter) return chain;
    deps.setPip(entering);
    const run = async () => {
      try {
        if (entering) {
          const size = await win.innerSize();
          remembered = { width: Math.round(size.width), height: Math.round(size.height) };
          await win.setMinSize(PIP_MIN_SIZE);
          await win.setSize(PIP_SIZE);
          await win.setAlwaysOnTop(true);
        } else {
          await win.setAlwaysOnTop(false);
          await win.setMinSize(MAIN_MIN_SIZE);
          await win.setSize(remembered ?? MAIN_FALLBACK_SIZE);
        }
      } catch {
        // The window stays as far as it got; the next toggle sets it again.
      }
    };
    chain = chain.then(run);
    return chain;
  };
}
