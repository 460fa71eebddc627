// The recording's topic state: opening topics on final statements, collapsing the
// finished ones in the active board's snapshot, and the silence prompt. One set
// serves the page; a board switch does not reset it.
import { emptySnapshot } from "../../model/boards";
import { useBoardStore } from "../boardStore";
import { makeTopicId } from "../../model/ids";
import { fallbackTopicLabel, isTopicStart, topicLabelFromText, topicNodeCount } from "./topics";
import type { BoardSnapshot, GraphNode, TopicRecord } from "../../model/types";

export const SILENCE_PROMPT_MS = 8000;
export const SILENCE_CHECK_INTERVAL_MS = 1000;

export interface TopicState {
  currentTopicId: string | null;
  topicReady: boolean;
  /** Time of the last meaningful final; 0 before the first. */
  lastFinalAt: number;
  silencePromptShown: boolean;
}

export interface TopicTracker {
  readonly state: Readonly<TopicState>;
  /** For a meaningful final: may open a topic; always restarts the silence time. */
  step(text: string, now?: number): void;
  /** A batch of `topicId` reached two nodes; counts only while it is still the current topic. */
  markReady(topicId: string): void;
  /** After a stop: a current topic with nodes is collapsed and stops being current. */
  collapseOnStop(): void;
  /** The prompt's label when it is due now (and marks it shown), else null. */
  silencePromptDue(now?: number): string | null;
}

function updateActiveTopics(change: (topics: TopicRecord[]) => TopicRecord[]): void {
  useBoardStore.setState((s) => {
    const current: BoardSnapshot = s.snapshots[s.activeBoardId] ?? emptySnapshot();
    return { snapshots: { ...s.snapshots, [s.activeBoardId]: { ...current, topics: change(current.topics ?? []) } } };
  });
}

function activeTopics(): TopicRecord[] {
  const s = useBoardStore.getState();
  return s.snapshots[s.activeBoardId]?.topics ?? [];
}

/** `nodes` reads the board's graph, whose topic node counts open and collapse topics. */
export function createTopicTracker(nodes: () => readonly GraphNode[]): TopicTracker {
  const nodeCount = (topicId: string) => topicNodeCount(nodes(), topicId);
  const state: TopicState = { currentTopicId: null, topicReady: false, lastFinalAt: 0, silencePromptShown: false };

  const open = (text: string, now: number) => {
    state.topicReady = false;
    const previous = state.currentTopicId;
    const id = makeTopicId(now);
    const label = topicLabelFromText(text) || fallbackTopicLabel(activeTopics().length);
    state.currentTopicId = id;
    const collapsePrevious = previous !== null && nodeCount(previous) >= 2;
    updateActiveTopics((topics) => [
      ...(collapsePrevious ? topics.map((t) => (t.id === previous ? { ...t, collapsed: true } : t)) : topics),
      { id, label, createdAt: now },
    ]);
  };

  return {
    state,

    step(text, now = Date.now()) {
      const silence = state.lastFinalAt === 0 ? 0 : now - state.lastFinalAt;
      if (isTopicStart(text, silence, state.currentTopicId === null) || state.topicReady) open(text, now);
      state.lastFinalAt = now;
      state.silencePromptShown = false;
    },

    markReady(topicId) {
      if (topicId === state.currentTopicId) state.topicReady = true;
    },

    collapseOnStop() {
      const id = state.currentTopicId;
      if (id === null || nodeCount(id) < 1) return;
      const board = useBoardStore.getState();
      board.setTopicCollapsed(board.activeBoardId, id, true);
      state.currentTopicId = null;
      state.topicReady = false;
    },

    silencePromptDue(now = Date.now()) {
      if (state.silencePromptShown || state.lastFinalAt === 0 || state.currentTopicId === null) return null;
      if (now - state.lastFinalAt < SILENCE_PROMPT_MS) return null;
      const label = activeTopics().find((t) => t.id === state.currentTopicId)?.label ?? "";
      if (label === "") return null;
      state.silencePromptShown = true;
      return label;
    },
  };
}
