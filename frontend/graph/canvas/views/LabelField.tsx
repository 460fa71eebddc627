import { useLayoutEffect, type RefObject } from "react";

interface Props {
  value: string;
  onChange: (v: string) => void;
  onBlur: () => void;
  onKeyDown: (e: React.KeyboardEvent<HTMLTextAreaElement>) => void;
  fieldRef: RefObject<HTMLTextAreaElement | null>;
  rows?: number;
  className: string;
  autoGrow?: boolean;
}

/** The borderless text field of the label editor. */
export function LabelField({ value, onChange, onBlur, onKeyDown, fieldRef, rows = 1, className, autoGrow = true }: Props) {
  useLayoutEffect(() => {
    const el = fieldRef.current;
    if (!el || !autoGrow) return;
    el.style.height = "auto";
    el.style.height = `${el.scrollHeight}px`;
  }, [value, fieldRef, autoGrow]);
  return (
    <textarea
      ref={fieldRef}
      className={`nodrag nowheel nopan ${className}`}
      value={value}
      rows={rows}
      spellCheck={false}
      onChange={(e) => onChange(e.target.value)}
      onBlur={onBlur}
      onKeyDown={onKeyDown}
      onPointerDown={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
    />
  );
}
