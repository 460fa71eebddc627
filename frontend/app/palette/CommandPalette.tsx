// The Ctrl+K palette: a filtered, keyboard-driven list of workspace commands.
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useModalLayer } from "../../ui/useModalLayer";
import { filterCommands, groupCommands } from "./paletteFilter";
import "./CommandPalette.css";

export interface PaletteCommand {
  id: string;
  label: string;
  description?: string;
  group: string;
  icon?: ReactNode;
  shortcut?: string;
  onExecute: () => void;
}

export interface CommandPaletteProps {
  commands: readonly PaletteCommand[];
  onClose: () => void;
}

interface PaletteItemProps {
  command: PaletteCommand;
  active: boolean;
  index: number;
  onHover: () => void;
  onRun: () => void;
}

function PaletteItem({ command, active, index, onHover, onRun }: PaletteItemProps) {
  return (
    <div
      id={`tvo-palette-${command.id}`}
      role="option"
      aria-selected={active}
      data-index={index}
      className={`tvo-palette-item${active ? " active" : ""}`}
      onMouseEnter={onHover}
      onClick={onRun}
    >
      <span className="tvo-palette-icon">{command.icon}</span>
      <span className="tvo-palette-text">
        <span className="tvo-palette-label">{command.label}</span>
        {command.description && <span className="tvo-palette-desc">{command.description}</span>}
      </span>
      {command.shortcut && <kbd className="tvo-palette-hint">{command.shortcut}</kbd>}
    </div>
  );
}

/** Arrow keys move the highlight, Enter runs it (not while composing), Escape closes. */
function paletteKeys(count: number, setActive: (f: (i: number) => number) => void, runActive: () => void, onClose: () => void) {
  return (e: React.KeyboardEvent) => {
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setActive((i) => Math.min(i + 1, Math.max(count - 1, 0)));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setActive((i) => Math.max(i - 1, 0));
    } else if (e.key === "Enter") {
      if (e.nativeEvent.isComposing) return;
      e.preventDefault();
      runActive();
    } else if (e.key === "Escape") {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };
}

export default function CommandPalette({ commands, onClose }: CommandPaletteProps) {
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const filtered = useMemo(() => filterCommands(commands, query), [commands, query]);
  const groups = useMemo(() => groupCommands(filtered), [filtered]);

  useEffect(() => inputRef.current?.focus(), []);
  const layer = useRef<HTMLDivElement>(null);
  useModalLayer(layer);
  useEffect(() => {
    const el = listRef.current?.querySelector<HTMLElement>(`[data-index="${active}"]`);
    el?.scrollIntoView?.({ block: "nearest" });
  }, [active]);

  const run = (c: PaletteCommand | undefined) => {
    if (!c) return;
    onClose();
    c.onExecute();
  };

  const onKeyDown = paletteKeys(filtered.length, setActive, () => run(filtered[active]), onClose);

  const change = (text: string) => {
    setQuery(text);
    setActive(0);
  };

  return (
    <div ref={layer} className="tvo-palette-backdrop" data-no-drag onClick={onClose}>
      <div className="tvo-palette" role="dialog" aria-modal="true" aria-label="コマンドパレット" onClick={(e) => e.stopPropagation()} onKeyDown={onKeyDown}>
        <div className="tvo-palette-field">
          <input
            ref={inputRef}
            value={query}
            onChange={(e) => change(e.target.value)}
            placeholder="コマンドを検索..."
            aria-label="コマンドを検索"
            role="combobox"
            aria-expanded="true"
            aria-controls="tvo-palette-list"
            aria-activedescendant={filtered[active] ? `tvo-palette-${filtered[active].id}` : undefined}
          />
          {query && (
            <button type="button" className="tvo-palette-clear" aria-label="クリア" onClick={() => change("")}>
              ×
            </button>
          )}
          <kbd className="tvo-palette-esc">esc</kbd>
        </div>
        <div className="tvo-palette-list" id="tvo-palette-list" role="listbox" ref={listRef}>
          {filtered.length === 0 && <div className="tvo-palette-empty">「{query}」に一致するコマンドが見つかりません</div>}
          {groups.map((g) => (
            <div key={g.group} role="group" aria-label={g.group || undefined}>
              {g.group && <div className="tvo-palette-group">{g.group}</div>}
              {g.items.map(({ command, index }) => (
                <PaletteItem key={command.id} command={command} active={index === active} index={index} onHover={() => setActive(index)} onRun={() => run(command)} />
              ))}
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}
