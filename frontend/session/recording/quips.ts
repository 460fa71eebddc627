// The quips listen to final statements through a step passed in where the recording
// is composed, so the recording does not depend on the quip module.
import { readSetting } from "../../settings/settingsStore";

export const HONNE_ENABLED_KEY = "tessivo_honne_enabled";
export const RECENT_STATEMENTS = 6;

/** Called for each meaningful final while quips are on; runs in the background. */
/** Runs in the background; what it returns (a promise of the quip's end) is for tests to await. */
export type QuipStep = (statement: string, earlier: readonly string[], utteranceId: string) => void | Promise<void>;

export interface QuipFeed {
  feed(text: string, id: string): void;
  /** A new recording: the earlier statements are forgotten. */
  reset(): void;
}

export function createQuipFeed(step: QuipStep | undefined): QuipFeed {
  let recent: string[] = [];
  return {
    feed(text, id) {
      if (readSetting(HONNE_ENABLED_KEY) !== true) return;
      const earlier = recent.slice();
      recent = [...recent, text].slice(-RECENT_STATEMENTS);
      if (!step) return;
      try {
        void step(text, earlier, id);
      } catch (e) {
        console.error("quip step failed", e);
      }
    },
    reset() {
      recent = [];
    },
  };
}
