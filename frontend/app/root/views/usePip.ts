// Whether the mini view fills the window, and the one toggle between it and the workspace.
import { useCallback, useRef, useState } from "react";
import { createPipToggle } from "../../pip/pipWindow";

/** `canEnter`: a board is shown, so there is something for the mini view to follow. */
export function usePip(canEnter: boolean): { pip: boolean; togglePip: () => void } {
  const [pip, setPip] = useState(false);
  const state = useRef({ pip: false, canEnter: false });
  state.current.canEnter = canEnter;
  const toggle = useRef(
    createPipToggle({
      state: () => state.current,
      setPip: (on) => {
        state.current.pip = on;
        setPip(on);
      },
    }),
  ).current;
  const togglePip = useCallback(() => void toggle(), [toggle]);
  return { pip, togglePip };
}
