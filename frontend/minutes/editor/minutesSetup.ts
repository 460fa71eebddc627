// Every extension of the minutes editor in one list.
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { markdown } from "@codemirror/lang-markdown";
import type { Extension } from "@codemirror/state";
import { drawSelection, EditorView, keymap, placeholder } from "@codemirror/view";
import { highlightMarks } from "./highlightMarks";
import { livePreview } from "./livePreview";
import { minutesTheme } from "./minutesTheme";
import { minutesRegions } from "./regions";
import { recordUserEdits, type UserEditOptions } from "./userEdits";

export interface MinutesSetupOptions extends UserEditOptions {
  placeholderText?: string;
}

export function minutesSetup(options: MinutesSetupOptions): Extension {
  return [
    markdown(),
    history(),
    keymap.of([...defaultKeymap, ...historyKeymap]),
    minutesTheme(),
    drawSelection(),
    placeholder(options.placeholderText ?? "議事録"),
    EditorView.lineWrapping,
    minutesRegions(),
    highlightMarks(),
    livePreview(),
    recordUserEdits({ onEdit: options.onEdit }),
  ];
}
