// The minutes editor's look: type scale of the Markdown, the regions, highlights and bullets.
import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { tags as t } from "@lezer/highlight";

const markdownStyle = HighlightStyle.define([
  { tag: t.heading1, fontSize: "1.7em", fontWeight: "800", lineHeight: "1.35", letterSpacing: "-0.02em" },
  { tag: t.heading2, fontSize: "1.32em", fontWeight: "700", lineHeight: "1.4", letterSpacing: "-0.015em" },
  { tag: t.heading3, fontSize: "1.12em", fontWeight: "700", color: "var(--accent)", lineHeight: "1.5", letterSpacing: "-0.01em" },
  { tag: t.strong, fontWeight: "700" },
  { tag: t.emphasis, fontStyle: "italic" },
  { tag: [t.link, t.url], color: "var(--accent)", textDecoration: "underline" },
  {
    tag: t.monospace,
    fontFamily: "var(--font-mono)",
    fontSize: "0.9em",
    background: "color-mix(in srgb, var(--accent) 12%, transparent)",
    borderRadius: "3px",
    padding: "0 4px",
  },
  { tag: [t.processingInstruction, t.punctuation, t.meta, t.contentSeparator], color: "var(--text-tertiary)" },
]);

const editorTheme = EditorView.theme({
  "&": { height: "100%", fontSize: "14px", fontFamily: "var(--font-ui)", color: "var(--text-primary)", background: "transparent" },
  "&.cm-focused": { outline: "none" },
  ".cm-scroller": { lineHeight: "1.85", fontFamily: "inherit" },
  ".cm-content": { maxWidth: "720px", margin: "0 auto", padding: "32px 32px 120px", caretColor: "var(--accent)" },
  ".cm-line": { padding: "2px 0" },
  ".cm-cursor, .cm-dropCursor": { borderLeft: "2px solid var(--accent)" },
  ".cm-placeholder": { color: "var(--text-tertiary)" },
  ".cm-interim": { color: "var(--text-tertiary)", fontStyle: "italic" },
  ".cm-raw": {
    color: "var(--text-secondary)",
    opacity: "0.62",
    borderLeft: "2px solid color-mix(in srgb, var(--accent) 45%, transparent)",
    paddingLeft: "6px",
    boxDecorationBreak: "clone",
    WebkitBoxDecorationBreak: "clone",
  },
  ".cm-hl-marker": { color: "var(--text-tertiary)", fontSize: "0.85em" },
  ".cm-hl-content": { background: "color-mix(in srgb, var(--accent-soft) 40%, transparent)", borderRadius: "3px" },
  ".cm-bullet-widget": { color: "var(--text-secondary)", marginRight: "4px", userSelect: "none" },
});

export function minutesTheme(): Extension {
  return [editorTheme, syntaxHighlighting(markdownStyle)];
}
