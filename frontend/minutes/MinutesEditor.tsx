// The minutes document in CodeMirror, with the formatter's callbacks handed out through holders.
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { useEffect, useRef, type RefObject } from "react";
import { systemClock, type Timer } from "../platform/clock";
import { useBoardStore } from "../session/boardStore";
import type { MinutesState, ProtectedRange } from "../model/types";
import { appendRawText, applyMarkdown, applyMarkdownSpec, setInterimText, showRawText, storedMinutes } from "./editor/minutesCommands";
import { minutesSetup } from "./editor/minutesSetup";
import { mergeProtectedRanges } from "./protectedRanges";
import { unformattedRawTexts } from "../model/unformattedRaw";

export const PROTECT_AFTER_MS = 500;

/** The document as stored: the interim text left out, the raw text's place kept when text follows it. */
function storedPatch(state: EditorState): Pick<MinutesState, "markdown" | "rawAt"> {
  const { markdown, rawAt } = storedMinutes(state);
  return { markdown, rawAt: rawAt === null || rawAt >= markdown.length ? undefined : rawAt };
}

export interface MinutesEditorHolders {
  applyFn: RefObject<((markdown: string, append: boolean) => void) | null>;
  setInterimFn: RefObject<((text: string) => void) | null>;
  appendRawFn: RefObject<((text: string) => void) | null>;
}

export function MinutesEditor({ boardId, holders }: { boardId: string; holders: MinutesEditorHolders }) {
  const host = useRef<HTMLDivElement>(null);
  const holdersRef = useRef(holders);

  useEffect(() => {
    const parent = host.current;
    if (!parent) return;
    const store = () => useBoardStore.getState();
    let hadSnapshot = !!store().snapshots[boardId];
    // Once the document changed here, a snapshot that arrives late no longer replaces it.
    let touched = false;
    let pending: ProtectedRange[] = [];
    let protectTimer: Timer | null = null;

    const flushProtected = () => {
      protectTimer = null;
      const snap = store().snapshots[boardId];
      if (!snap || pending.length === 0) return;
      store().updateTranscript(boardId, { protectedRanges: mergeProtectedRanges([...(snap.transcript?.protectedRanges ?? []), ...pending]) });
      pending = [];
    };

    const view = new EditorView({
      parent,
      state: EditorState.create({
        doc: store().snapshots[boardId]?.transcript?.markdown ?? "",
        extensions: minutesSetup({
          onEdit(ranges, state) {
            touched = true;
            // The shown interim and raw text are not minutes yet; the raw text's place is kept.
            store().updateTranscript(boardId, storedPatch(state));
            const now = systemClock.now();
            for (const r of ranges) pending.push({ from: r.from, to: r.to, reason: "user-edit", touchedAt: now });
            if (protectTimer !== null) systemClock.clearTimeout(protectTimer);
            protectTimer = systemClock.setTimeout(flushProtected, PROTECT_AFTER_MS);
          },
        }),
      }),
    });

    // What was said since the last formatting shows again as raw text where it was shown.
    const showUnformatted = () => {
      const snap = store().snapshots[boardId];
      const texts = unformattedRawTexts(snap?.rawSegments, snap?.transcript?.lastFormattedRawId);
      showRawText(view, texts, snap?.transcript?.rawAt ?? null);
    };
    showUnformatted();

    const h = holdersRef.current;
    h.applyFn.current = (markdown, append) => {
      touched = true;
      applyMarkdown(view, markdown, append);
      if (append) store().updateTranscript(boardId, storedPatch(view.state));
      else {
        pending = [];
        store().updateTranscript(boardId, { markdown: view.state.doc.toString(), protectedRanges: [], rawAt: undefined });
      }
    };
    h.setInterimFn.current = (text) => {
      setInterimText(view, text);
    };
    h.appendRawFn.current = (text) => {
      appendRawText(view, text);
    };

    // A board opened from its file gets its snapshot after the view is shown.
    const unsubscribe = useBoardStore.subscribe((s) => {
      if (hadSnapshot || !s.snapshots[boardId]) return;
      hadSnapshot = true;
      if (touched) return;
      const markdown = s.snapshots[boardId].transcript?.markdown ?? "";
      if (markdown !== view.state.doc.toString()) view.dispatch(applyMarkdownSpec(view.state, markdown, false));
      showUnformatted();
    });

    return () => {
      unsubscribe();
      if (protectTimer !== null) {
        systemClock.clearTimeout(protectTimer);
        flushProtected();
      }
      h.applyFn.current = null;
      h.setInterimFn.current = null;
      h.appendRawFn.current = null;
      view.destroy();
    };
  }, [boardId]);

  return <div className="tvo-minutes-editor" ref={host} />;
}
