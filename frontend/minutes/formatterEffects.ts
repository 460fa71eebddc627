// Runs the formatter's effects: timers on the clock, the board store, the model client and the
// editor. What comes back (a timer, a reply, a store change) goes in again as an event.
import type { AiConfig } from "../ai/aiConfig";
import { createTimerSet, type Clock, type Timer } from "../platform/clock";
import { useBoardStore } from "../session/boardStore";
import { polishProposal, realtimeOps } from "./formatterCalls";
import type { Effect, EventBody, ShownRecord, TimerName } from "./formatterModel";
import type { MinutesCall, MinutesEditorCallbacks } from "./minutesFormatter";

export interface EffectWorld {
  boardId: string;
  clock: Clock;
  call: MinutesCall;
  configOrNull(): AiConfig | null;
  callbacks(): MinutesEditorCallbacks;
  dispatch(event: EventBody): void;
  /** What the view shows changed. */
  show(shown: ShownRecord): void;
}

export interface EffectRunner {
  run(effect: Effect): void;
  /** Cancels every timer and ends the store subscription. */
  dispose(): void;
}

export function createEffectRunner(w: EffectWorld): EffectRunner {
  const { clock, dispatch } = w;
  const timers = new Map<TimerName, Timer>();
  const bannerTimers = createTimerSet(clock);
  let unsubscribe: (() => void) | null = null;

  const cancelTimer = (name: TimerName) => {
    const t = timers.get(name);
    if (t !== undefined) clock.clearTimeout(t);
    timers.delete(name);
  };
  const setTimer = (name: TimerName, ms: number) => {
    cancelTimer(name);
    const t = clock.setTimeout(() => {
      timers.delete(name);
      dispatch({ type: "timer", timer: name });
    }, ms);
    timers.set(name, t);
  };
  const listen = (on: boolean) => {
    if (on && unsubscribe === null) unsubscribe = useBoardStore.subscribe(() => dispatch({ type: "stored" }));
    if (!on) {
      unsubscribe?.();
      unsubscribe = null;
    }
  };
  const callReview = (userText: string) => {
    const config = w.configOrNull();
    if (!config) return dispatch({ type: "reviewDone", reply: null });
    w.call(config, "review", userText).then(
      (reply) => dispatch({ type: "reviewDone", reply }),
      () => dispatch({ type: "reviewDone", reply: null }),
    );
  };
  const callPolish = (seq: number, minutes: string, unformatted: string) =>
    void polishProposal(w.call, w.configOrNull(), minutes, unformatted).then(
      (r) => dispatch({ type: "polishDone", seq, ...r }),
      () => dispatch({ type: "polishDone", seq, proposal: null, error: "" }),
    );

  function run(effect: Effect): void {
    switch (effect.type) {
      case "show":
        return w.show(effect.shown);
      case "showRaw": {
        const { appendRawFn } = w.callbacks();
        for (const text of effect.texts) appendRawFn(text);
        return;
      }
      case "apply":
        return w.callbacks().applyFn(effect.markdown, effect.append);
      case "markFormatted":
        return useBoardStore.getState().updateTranscript(w.boardId, { lastFormattedRawId: effect.rawId, lastFormattedAt: effect.at });
      case "setTimer":
        return setTimer(effect.timer, effect.ms);
      case "cancelTimer":
        return cancelTimer(effect.timer);
      case "clearBannerIn":
        return bannerTimers.later(effect.ms, () => dispatch({ type: "bannerExpired" }));
      case "callRealtime":
        void realtimeOps(w.call, w.configOrNull(), effect.userText).then((r) => dispatch({ type: "passDone", ...r }));
        return;
      case "callReview":
        return callReview(effect.userText);
      case "callPolish":
        return callPolish(effect.seq, effect.minutes, effect.unformatted);
      case "recheck":
        return dispatch({ type: "recheck", purpose: effect.purpose });
      case "listen":
        return listen(effect.on);
    }
  }

  return {
    run,
    dispose() {
      for (const name of [...timers.keys()]) cancelTimer(name);
      bannerTimers.clear();
      listen(false);
    },
  };
}
