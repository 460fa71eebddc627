import { useCallback, useEffect, useRef, useState } from "react";
import { useGraphStore } from "../../graphStore";

/**
 * Label editing of one node: opens on double-click or when the store names the
 * node as the one to edit; commits a trimmed, changed, non-empty text.
 */
export function useLabelEditor(id: string, label: string) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(label);
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const requested = useGraphStore((s) => s.editingNodeId === id);

  const open = useCallback(() => {
    setText(label);
    setEditing(true);
  }, [label]);

  useEffect(() => {
    if (!requested) return;
    open();
    useGraphStore.getState().setEditingNodeId(null);
  }, [requested, open]);

  // While closed the edited text follows the stored label.
  useEffect(() => {
    if (!editing) setText(label);
  }, [label, editing]);

  useEffect(() => {
    if (!editing) return;
    // The canvas keeps a new node hidden until it is measured; focus waits for that.
    let tries = 0;
    let t: ReturnType<typeof setTimeout>;
    const focus = () => {
      const el = fieldRef.current;
      if (!el) return;
      el.focus();
      if (document.activeElement !== el && tries++ < 40) {
        t = setTimeout(focus, 25);
        return;
      }
      el.select();
      el.scrollTop = 0;
    };
    t = setTimeout(focus, 10);
    return () => clearTimeout(t);
  }, [editing]);

  const commit = useCallback(() => {
    setEditing((was) => {
      if (was) {
        const next = (fieldRef.current?.value ?? "").trim();
        if (next !== "" && next !== label) useGraphStore.getState().updateNodeLabel(id, next);
      }
      return false;
    });
  }, [id, label]);

  const cancel = useCallback(() => {
    setText(label);
    setEditing(false);
  }, [label]);

  const onKeyDown = useCallback(
    (e: React.KeyboardEvent<HTMLTextAreaElement>) => {
      e.stopPropagation();
      // Enter that confirms an input-method conversion must not commit a half-typed label.
      if (e.nativeEvent.isComposing || e.keyCode === 229) return;
      if (e.key === "Enter" && !e.shiftKey) {
        e.preventDefault();
        commit();
      } else if (e.key === "Escape") {
        e.preventDefault();
        cancel();
      }
    },
    [commit, cancel],
  );

  return { editing, open, text, setText, fieldRef, commit, cancel, onKeyDown };
}
