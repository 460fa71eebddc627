// The window's top strip: tabs of the open boards and the workspace controls.
// Pressing on its empty parts drags the window.
import { useEffect, useRef, useState } from "react";
import type { RecordingPhase } from "../../session/recording/types";
import type { BoardMeta } from "../../model/types";
import { appWindow } from "../../platform/window";
import { KindIcon } from "../home/KindIcon";
import { ContextMenu } from "../../ui/ContextMenu";
import { IconChevronDown, IconCopy, IconDownload, IconEdit, IconGear, IconHome, IconTrash } from "../../ui/icons";
import type { MenuItem } from "../../ui/menuTypes";
import { modHint } from "../../ui/modKey";
import { usePressOutside } from "../../ui/usePressOutside";

export type { RecordingPhase };

export interface TabBarProps {
  tabs: BoardMeta[];
  activeBoardId: string;
  showHome: boolean;
  recordingError?: string | null;
  recordingPhase: RecordingPhase;
  isCelestial: boolean;
  /** "unreachable": the local engine gave no answer to its last request. */
  aiStatus: "loading" | "running" | "unreachable";
  onHome: () => void;
  onTabClick: (id: string) => void;
  onTabClose: (id: string) => void;
  onCloseOthers: (id: string) => void;
  onCloseAll: () => void;
  onDeleteFromVault: (id: string) => void;
  onExportTab: (id: string) => void;
  onDuplicate: (id: string) => void;
  onRename: (id: string, name: string) => void;
  onNewBoard: () => void;
  onRetryRecording: () => void;
  onExportJson: () => void;
  onExportPng: () => void;
  onOpenSettings: () => void;
  onTogglePip: () => void;
}

/** Starts a window drag for presses outside controls marked `data-no-drag`. */
export function onBarPointerDown(e: React.PointerEvent | React.MouseEvent) {
  if (e.button !== 0) return;
  const t = e.target as HTMLElement;
  if (t.closest?.("[data-no-drag]")) return;
  appWindow.startDragging().catch(() => {});
}

function RenameInput({ name, onDone }: { name: string; onDone: (text: string | null) => void }) {
  const [text, setText] = useState(name);
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const finish = (v: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(v);
  };
  const ch = Math.max(4, text.length + 1);
  return (
    <input
      ref={ref}
      data-no-drag
      className="tvo-tab-rename"
      value={text}
      aria-label="ボード名"
      style={{ width: `max(40px, ${ch}ch)` }}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => finish(text)}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.nativeEvent.isComposing || e.keyCode === 229) return;
        if (e.key === "Enter") finish(text);
        else if (e.key === "Escape") finish(null);
      }}
    />
  );
}

function ExportMenuButton({ onJson, onPng }: { onJson: () => void; onPng: () => void }) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  usePressOutside(ref, open, () => setOpen(false));
  const choose = (fn: () => void) => {
    setOpen(false);
    fn();
  };
  return (
    <div className="tvo-export" ref={ref} data-no-drag>
      <button type="button" className={"tvo-export-btn" + (open ? " open" : "")} aria-expanded={open} onClick={() => setOpen((v) => !v)}>
        <IconDownload size={14} />
        <span>書き出す</span>
        <IconChevronDown size={12} className="tvo-export-chevron" />
      </button>
      {open && (
        <div className="tvo-export-menu" role="menu">
          <button type="button" role="menuitem" className="tvo-menu-item" onClick={() => choose(onJson)}>
            <span className="tvo-menu-label">JSON</span>
          </button>
          <button type="button" role="menuitem" className="tvo-menu-item" onClick={() => choose(onPng)}>
            <span className="tvo-menu-label">PNG</span>
          </button>
        </div>
      )}
    </div>
  );
}

interface TabProps {
  board: BoardMeta;
  active: boolean;
  showClose: boolean;
  renaming: boolean;
  onHover: (on: boolean) => void;
  onClick: () => void;
  onContextMenu: (e: React.MouseEvent) => void;
  onStartRename: () => void;
  onRenamed: (text: string | null) => void;
  onClose: () => void;
}

function Tab({ board: b, active, showClose, renaming, onHover, onClick, onContextMenu, onStartRename, onRenamed, onClose }: TabProps) {
  return (
    <div
      data-no-drag
      role="tab"
      aria-selected={active}
      className={"tvo-tab" + (active ? " active" : "")}
      onMouseEnter={() => onHover(true)}
      onMouseLeave={() => onHover(false)}
      onClick={onClick}
      onContextMenu={onContextMenu}
      title={b.name}
    >
      <span className="tvo-tab-icon">{b.emoji ? <span className="tvo-tab-emoji">{b.emoji}</span> : <KindIcon kind={b.kind} size={12} />}</span>
      {renaming ? (
        <RenameInput name={b.name} onDone={onRenamed} />
      ) : (
        <span
          className="tvo-tab-name"
          onDoubleClick={(e) => {
            e.stopPropagation();
            onStartRename();
          }}
        >
          {b.name}
        </span>
      )}
      <button
        type="button"
        className={"tvo-tab-close" + (showClose ? " shown" : "")}
        aria-label={`${b.name} を閉じる`}
        tabIndex={showClose ? 0 : -1}
        onClick={(e) => {
          e.stopPropagation();
          if (showClose) onClose();
        }}
      >
        ×
      </button>
    </div>
  );
}

/** Right of the tabs: recording state, AI status, export and picture-in-picture, settings. */
function BarRight(p: TabBarProps) {
  return (
    <div className="tvo-bar-right">
      {p.recordingError && (
        <button type="button" data-no-drag className="tvo-retry" onClick={p.onRetryRecording} title={p.recordingError}>
          再試行
        </button>
      )}
      {p.recordingPhase === "listening" && (
        <span className="tvo-pill-status rec" data-no-drag>
          <span className="tvo-rec-dot" />
          録音中
        </span>
      )}
      {p.recordingPhase === "analyzing" && (
        <span className="tvo-pill-status analyzing" data-no-drag>
          <span className="tvo-ring-spin" />
          解析中
        </span>
      )}
      <button type="button" data-no-drag className="tvo-ai-status" title="AI 設定を開く" aria-label="AI 設定を開く" onClick={p.onOpenSettings}>
        <span className={"tvo-ai-dot " + p.aiStatus} />
      </button>
      {!p.showHome && (
        <>
          <span className="tvo-bar-divider" />
          <ExportMenuButton onJson={p.onExportJson} onPng={p.onExportPng} />
          <button type="button" data-no-drag className="tvo-icon-btn" title={`PiP モード (${modHint("P", true)})`} aria-label="PiP モード" onClick={p.onTogglePip}>
            <span className="tvo-pip-glyph">⤢</span>
          </button>
        </>
      )}
      <button type="button" data-no-drag className="tvo-icon-btn" title={`設定 (${modHint(",")})`} aria-label="設定" onClick={p.onOpenSettings}>
        <IconGear size={16} />
      </button>
    </div>
  );
}

export function TabBar(p: TabBarProps) {
  const [renaming, setRenaming] = useState<string | null>(null);
  const [hovered, setHovered] = useState<string | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; items: MenuItem[] } | null>(null);
  const single = p.tabs.length <= 1;

  const openMenu = (e: React.MouseEvent, b: BoardMeta) => {
    e.preventDefault();
    setMenu({
      x: e.clientX,
      y: e.clientY,
      items: [
        { label: "リネーム", icon: <IconEdit />, onClick: () => setRenaming(b.id) },
        { label: "複製", icon: <IconCopy />, onClick: () => p.onDuplicate(b.id) },
        { label: "JSON エクスポート", icon: <IconDownload />, onClick: () => p.onExportTab(b.id) },
        { separator: true },
        { label: "タブを閉じる", onClick: () => p.onTabClose(b.id) },
        { label: "他のタブを閉じる", disabled: single, onClick: () => p.onCloseOthers(b.id) },
        { label: "全部のタブを閉じる", disabled: single, onClick: () => p.onCloseAll() },
        { separator: true },
        { label: "Vault から削除", icon: <IconTrash />, danger: true, disabled: single, onClick: () => p.onDeleteFromVault(b.id) },
      ],
    });
  };

  return (
    <div className={"tvo-tabbar" + (p.isCelestial ? " night" : "")} onPointerDown={onBarPointerDown}>
      <button
        type="button"
        data-no-drag
        className={"tvo-icon-btn tvo-home-btn" + (p.showHome ? " active" : "")}
        title="ホーム — ボード一覧"
        aria-label="ホーム — ボード一覧"
        aria-pressed={p.showHome}
        onClick={p.onHome}
      >
        <IconHome size={15} />
      </button>
      <div className="tvo-tabstrip">
        <div className="tvo-tabstrip-inner" role="tablist">
          {p.tabs.map((b) => {
            const active = !p.showHome && b.id === p.activeBoardId;
            const showClose = active || hovered === b.id;
            return (
              <Tab
                key={b.id}
                board={b}
                active={active}
                showClose={showClose}
                renaming={renaming === b.id}
                onHover={(on) => setHovered((h) => (on ? b.id : h === b.id ? null : h))}
                onClick={() => p.onTabClick(b.id)}
                onContextMenu={(e) => openMenu(e, b)}
                onStartRename={() => setRenaming(b.id)}
                onRenamed={(text) => {
                  setRenaming(null);
                  if (text !== null && text.trim()) p.onRename(b.id, text.trim());
                }}
                onClose={() => p.onTabClose(b.id)}
              />
            );
          })}
          <button type="button" data-no-drag className="tvo-new-tab" title="新しいボード" aria-label="新しいボード" onClick={p.onNewBoard}>
            +
          </button>
        </div>
      </div>
      <BarRight {...p} />
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={() => setMenu(null)} />}
    </div>
  );
}
