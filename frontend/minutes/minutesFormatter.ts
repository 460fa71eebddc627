// The live formatting of one minutes board: realtime passes over new segments while
// recording, an occasional review of the whole document, and the final polish on stop.
// This is the driver: it feeds events with the time and the board to `next` and runs the
// effects it gets back on the clock, the board store, the model client and the editor.
import { isAiEnabled, loadAiConfig, type AiConfig } from "../ai/aiConfig";
import { runMinutesCall, type MinutesStep } from "../ai/minutesCall";
import { systemClock, type Clock } from "../platform/clock";
import { useBoardStore } from "../session/boardStore";
import { createEffectRunner } from "./formatterEffects";
import { initialFormatter, type BoardView, type EventBody, type FormatterBanner, type FormatterState, type Proposal, type ShownRecord } from "./formatterModel";
import { next } from "./formatterNext";

export type { FormatterBanner, FormatterState };

export interface PendingPolish {
  proposedMarkdown: string;
  accept(): void;
  reject(): void;
}

export interface FormatterView {
  formatterState: FormatterState;
  formatterBanner: FormatterBanner | null;
  pendingPolish: PendingPolish | null;
}

/** What the editor offers the formatter; both change the minutes only through the editor. */
export interface MinutesEditorCallbacks {
  /** Append: the text goes at the end after the interim and raw regions are removed; else it becomes the whole document. */
  applyFn(markdown: string, append: boolean): void;
  /** Shows one unformatted segment at the end as raw text. */
  appendRawFn(text: string): void;
}

export type MinutesCall = (config: AiConfig, step: MinutesStep, userText: string) => Promise<string>;

export interface FormatterDeps {
  boardId: string;
  callbacks: () => MinutesEditorCallbacks;
  /** The model client; tests pass a fake one. */
  call?: MinutesCall;
  /** The configuration, or null when there is none. */
  aiConfig?: () => AiConfig | null;
  aiEnabled?: () => boolean;
  clock?: Clock;
}

export interface MinutesFormatter {
  getView(): FormatterView;
  subscribe(listener: () => void): () => void;
  startRecording(): void;
  stopRecording(): void;
  dispose(): void;
}

export function createMinutesFormatter(deps: FormatterDeps): MinutesFormatter {
  const aiConfig = deps.aiConfig ?? loadAiConfig;
  const aiEnabled = deps.aiEnabled ?? isAiEnabled;
  const clock = deps.clock ?? systemClock;
  const { boardId } = deps;

  let state = initialFormatter;
  let shown = state.shown;
  const listeners = new Set<() => void>();
  // Events that effects raise (a store change from an applied text, a recheck) wait for the
  // transition that raised them to finish, so transitions never nest.
  const queue: EventBody[] = [];
  let handling = false;

  const readBoard = (): BoardView | undefined => {
    const s = useBoardStore.getState().snapshots[boardId];
    return s && { raw: s.rawSegments ?? [], minutes: s.transcript?.markdown ?? "", lastFormattedRawId: s.transcript?.lastFormattedRawId ?? null };
  };

  const effects = createEffectRunner({
    boardId,
    clock,
    call: deps.call ?? runMinutesCall,
    configOrNull: () => (aiEnabled() ? aiConfig() : null),
    callbacks: deps.callbacks,
    dispatch,
    show(next) {
      shown = next;
      for (const l of [...listeners]) l();
    },
  });

  function dispatch(event: EventBody): void {
    queue.push(event);
    if (handling) return;
    handling = true;
    try {
      for (let e = queue.shift(); e !== undefined; e = queue.shift()) {
        const step = next(state, { ...e, at: clock.now(), board: readBoard() });
        state = step.state;
        for (const effect of step.effects) effects.run(effect);
      }
    } finally {
      handling = false;
    }
  }

  const getView = createViewOf(dispatch);
  return {
    getView: () => getView(shown),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    startRecording: () => dispatch({ type: "start" }),
    stopRecording: () => dispatch({ type: "stop" }),
    dispose() {
      dispatch({ type: "dispose" });
      effects.dispose();
      listeners.clear();
    },
  };
}

/** The view of a shown record; it keeps its identity until the record changes, and a proposal keeps its actions. */
function createViewOf(dispatch: (event: EventBody) => void): (shown: ShownRecord) => FormatterView {
  let last: { shown: ShownRecord; view: FormatterView } | null = null;
  let pending: { proposal: Proposal | null; value: PendingPolish | null } = { proposal: null, value: null };
  return (shown) => {
    if (last?.shown === shown) return last.view;
    const p = shown.proposal;
    if (pending.proposal !== p) {
      const value = p && {
        proposedMarkdown: p.proposedMarkdown,
        accept: () => dispatch({ type: "accept", seq: p.seq }),
        reject: () => dispatch({ type: "reject", seq: p.seq }),
      };
      pending = { proposal: p, value };
    }
    last = { shown, view: { formatterState: shown.formatterState, formatterBanner: shown.formatterBanner, pendingPolish: pending.value } };
    return last.view;
  };
}
