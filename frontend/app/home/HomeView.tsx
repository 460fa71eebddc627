// The home view: every board of the vault, to find, open, create, rename,
// duplicate, export, reveal and delete, singly or several at once.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { BoardKind, BoardMeta } from "../../model/types";
import { openPath, revealInFinder } from "../../platform/opener";
import { join } from "../../platform/path";
import { ContextMenu } from "../../ui/ContextMenu";
import { IconCopy, IconDownload, IconEdit, IconFolder, IconGrid, IconList, IconSearch, IconTrash } from "../../ui/icons";
import { MascotFigure } from "../../ui/MascotFigure";
import { modHint } from "../../ui/modKey";
import type { MenuItem } from "../../ui/menuTypes";
import type { BoardPreview } from "../workspace/previews";
import { BoardCard, BoardListRow } from "./BoardItem";
import { visibleBoardKinds } from "./boardKinds";
import { KindIcon } from "./KindIcon";
import { greeting } from "./relativeTime";
import { bandSelection, clickBoard, filterBoards, sortBoards, type Rect, type Selection } from "./selection";
import { FIRST_CARDS, useSeenItems } from "./useSeenItems";

export const HOME_VIEW_KEY = "tessivo_home_view";

export interface HomeViewProps {
  boards: BoardMeta[];
  openTabIds: string[];
  vaultPath: string | null;
  previews: Record<string, BoardPreview>;
  isDev: boolean;
  boardPathOf: (id: string) => string | null;
  onOpen: (id: string) => void;
  onNewBoard: () => void;
  onCreate: (kind: BoardKind) => void;
  onRename: (id: string, name: string) => void;
  onDuplicate: (id: string) => void;
  onExport: (id: string) => void;
  onDelete: (id: string) => void;
}

function readViewMode(): "grid" | "list" {
  try {
    return localStorage.getItem(HOME_VIEW_KEY) === "list" ? "list" : "grid";
  } catch {
    return "grid";
  }
}

const EMPTY: Selection = { selected: new Set(), anchor: null };

function isInteractive(t: EventTarget | null): boolean {
  const el = t as HTMLElement | null;
  return !!el?.closest?.("[data-board-item], button, input, textarea, a, [role=menu], select");
}

export function HomeView(props: HomeViewProps) {
  const { boards, vaultPath } = props;
  const [query, setQuery] = useState("");
  const [mode, setMode] = useState(readViewMode);
  const [sel, setSel] = useState<Selection>(EMPTY);
  const [renaming, setRenaming] = useState<{ id: string; text: string } | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; items: MenuItem[] } | null>(null);
  const [kindMenu, setKindMenu] = useState(false);
  const [band, setBand] = useState<Rect | null>(null);
  const bandRef = useRef<{ x: number; y: number; base: Set<string>; additive: boolean; moved: boolean } | null>(null);
  const scrollRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const kindRef = useRef<HTMLDivElement>(null);
  const now = Date.now();
  const hello = greeting(new Date().getHours());
  const kinds = visibleBoardKinds(props.isDev);

  const shown = useMemo(() => filterBoards(sortBoards(boards), query), [boards, query]);
  const shownIds = useMemo(() => shown.map((b) => b.id), [shown]);
  const openSet = useMemo(() => new Set(props.openTabIds), [props.openTabIds]);
  const allSelected = sel.selected.size > 0 && boards.every((b) => sel.selected.has(b.id));

  const setSelection = useCallback((s: Selection) => setSel(s.selected.size === 0 ? EMPTY : s), []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.metaKey || e.ctrlKey) && (e.key === "k" || e.key === "K")) {
        searchRef.current?.focus();
        searchRef.current?.select();
        return;
      }
      if (e.key !== "Escape") return;
      if (document.activeElement === searchRef.current) {
        setQuery("");
        searchRef.current?.blur();
      } else if (sel.selected.size > 0) setSel(EMPTY);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [sel.selected.size]);

  useEffect(() => {
    if (!kindMenu) return;
    const onDown = (e: PointerEvent) => {
      if (!kindRef.current?.contains(e.target as Node)) setKindMenu(false);
    };
    window.addEventListener("pointerdown", onDown, true);
    return () => window.removeEventListener("pointerdown", onDown, true);
  }, [kindMenu]);

  const toggleMode = () => {
    const next = mode === "grid" ? "list" : "grid";
    setMode(next);
    try {
      localStorage.setItem(HOME_VIEW_KEY, next);
    } catch {
      // The choice lasts for this run only.
    }
  };

  const revealVault = () => {
    if (!vaultPath) return;
    revealInFinder(vaultPath).catch(() => openPath(vaultPath).catch(() => {}));
  };
  const revealBoard = (id: string) => {
    if (!vaultPath) return;
    const rel = props.boardPathOf(id);
    revealInFinder(rel ? join(vaultPath, rel) : vaultPath).catch(() => {});
  };

  const startRename = (b: BoardMeta) => setRenaming({ id: b.id, text: b.name });
  const commitRename = () => {
    if (!renaming) return;
    const t = renaming.text.trim();
    if (t) props.onRename(renaming.id, t);
    setRenaming(null);
  };

  const singleItems = (b: BoardMeta): MenuItem[] => [
    { label: "リネーム", icon: <IconEdit />, onClick: () => startRename(b) },
    { label: "複製", icon: <IconCopy />, onClick: () => props.onDuplicate(b.id) },
    { label: "ファイルマネージャで開く", icon: <IconFolder />, onClick: () => revealBoard(b.id), disabled: !vaultPath },
    { label: "JSON エクスポート", icon: <IconDownload />, onClick: () => props.onExport(b.id) },
    { separator: true },
    { label: "削除", icon: <IconTrash />, danger: true, disabled: boards.length <= 1, onClick: () => props.onDelete(b.id) },
  ];
  const dropdownItems = (b: BoardMeta): MenuItem[] => singleItems(b).filter((i) => !("separator" in i));

  const deleteSelected = () => {
    for (const id of sel.selected) props.onDelete(id);
    setSel(EMPTY);
  };
  const exportSelected = () => {
    for (const id of sel.selected) props.onExport(id);
  };

  const onContextMenu = (e: React.MouseEvent, b: BoardMeta) => {
    e.preventDefault();
    const multi = sel.selected.size > 1 && sel.selected.has(b.id);
    const items: MenuItem[] = multi
      ? [
          { hint: `${sel.selected.size} 件選択中` },
          { label: "JSON エクスポート", icon: <IconDownload />, onClick: exportSelected },
          { label: "削除", icon: <IconTrash />, danger: true, disabled: allSelected, onClick: deleteSelected },
          { label: "選択を解除", onClick: () => setSel(EMPTY) },
        ]
      : singleItems(b);
    setMenu({ x: e.clientX, y: e.clientY, items });
  };

  const onItemClick = (e: React.MouseEvent, index: number) => {
    if (renaming?.id === shownIds[index]) return;
    const out = clickBoard(shownIds, index, sel, { shift: e.shiftKey, meta: e.metaKey || e.ctrlKey });
    if (out.kind === "open") props.onOpen(out.id);
    else setSelection(out.selection);
  };

  // Rubber band, in content coordinates of the scrolling view.
  const contentPoint = (e: React.PointerEvent | PointerEvent) => {
    const el = scrollRef.current!;
    const r = el.getBoundingClientRect();
    return { x: e.clientX - r.left + el.scrollLeft, y: e.clientY - r.top + el.scrollTop };
  };
  const onPointerDown = (e: React.PointerEvent) => {
    if (e.button !== 0 || isInteractive(e.target) || !scrollRef.current) return;
    const p = contentPoint(e);
    const additive = e.shiftKey || e.metaKey || e.ctrlKey;
    bandRef.current = { ...p, base: additive ? new Set(sel.selected) : new Set(), additive, moved: false };
    (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: React.PointerEvent) => {
    const b = bandRef.current;
    const el = scrollRef.current;
    if (!b || !el) return;
    const p = contentPoint(e);
    const rect: Rect = { left: Math.min(b.x, p.x), top: Math.min(b.y, p.y), right: Math.max(b.x, p.x), bottom: Math.max(b.y, p.y) };
    if (!b.moved && rect.right - rect.left <= 4 && rect.bottom - rect.top <= 4) return;
    b.moved = true;
    setBand(rect);
    const r0 = el.getBoundingClientRect();
    const items = Array.from(el.querySelectorAll<HTMLElement>("[data-board-item]")).map((node) => {
      const r = node.getBoundingClientRect();
      const left = r.left - r0.left + el.scrollLeft;
      const top = r.top - r0.top + el.scrollTop;
      return { id: node.dataset.boardItem!, rect: { left, top, right: left + r.width, bottom: top + r.height } };
    });
    setSelection({ selected: bandSelection(b.base, b.additive, rect, items), anchor: sel.anchor });
  };
  const endBand = () => {
    bandRef.current = null;
    setBand(null);
  };

  const seen = useSeenItems(scrollRef, `${mode}|${shownIds.join(",")}`);
  const item = (b: BoardMeta, index: number) => {
    if (index >= FIRST_CARDS && !seen.has(b.id)) {
      const slot = mode === "grid" ? "tvo-board-slot" : "tvo-board-row-slot";
      return <div key={b.id} className={slot} data-board-item={b.id} data-board-slot={b.id} aria-hidden="true" />;
    }
    const common = {
      board: b,
      preview: props.previews[b.id],
      isOpen: openSet.has(b.id),
      selected: sel.selected.has(b.id),
      renaming: renaming?.id === b.id,
      renameText: renaming?.id === b.id ? renaming.text : b.name,
      onRenameText: (t: string) => setRenaming({ id: b.id, text: t }),
      onRenameCommit: commitRename,
      onRenameCancel: () => setRenaming(null),
      onClick: (e: React.MouseEvent) => onItemClick(e, index),
      onDoubleClick: () => startRename(b),
      onContextMenu: (e: React.MouseEvent) => onContextMenu(e, b),
      menuItems: dropdownItems(b),
      now,
    };
    return mode === "grid" ? <BoardCard key={b.id} {...common} /> : <BoardListRow key={b.id} {...common} />;
  };

  return (
    <div
      ref={scrollRef}
      className={"tvo-home" + (band ? " banding" : "")}
      aria-label="ホーム — ボード一覧"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={endBand}
      onPointerCancel={endBand}
    >
      <div className="tvo-home-inner">
        {boards.length === 0 ? (
          <div className="tvo-hero">
            <div className="tvo-hero-mascot">
              <div className="tvo-hero-glow" />
              <MascotFigure size={170} />
            </div>
            <div className="tvo-hero-bubble">{hello}。何を話そうか？</div>
            <div className="tvo-hero-kinds">
              {kinds.map((k) => (
                <button key={k.kind} type="button" className="tvo-hero-kind tvo-glass" onClick={() => props.onCreate(k.kind)}>
                  <span className="tvo-hero-kind-icon" style={{ color: k.colour, background: `color-mix(in srgb, ${k.colour} 14%, transparent)` }}>
                    <KindIcon kind={k.kind} size={22} />
                  </span>
                  <span className="tvo-hero-kind-label">{k.label}</span>
                  <span className="tvo-hero-kind-desc">{k.description}</span>
                </button>
              ))}
            </div>
          </div>
        ) : (
          <>
            <header className="tvo-home-header">
              <div className="tvo-home-hello">
                <MascotFigure size={36} />
                <div>
                  <div className="tvo-home-greeting">{hello}</div>
                  <div className="ts-caption">{boards.length} ボード</div>
                </div>
              </div>
              <label className="tvo-search tvo-glass">
                <IconSearch size={15} />
                <input
                  ref={searchRef}
                  value={query}
                  placeholder="ボードを検索..."
                  onChange={(e) => setQuery(e.target.value)}
                  aria-label="ボードを検索"
                />
                <kbd>{modHint("K")}</kbd>
              </label>
              <button
                type="button"
                className="tvo-circle-btn tvo-glass"
                aria-label="表示モード切り替え"
                title={mode === "grid" ? "リスト表示に切り替え" : "グリッド表示に切り替え"}
                onClick={toggleMode}
              >
                {mode === "grid" ? <IconList size={17} /> : <IconGrid size={17} />}
              </button>
              {vaultPath && (
                <button
                  type="button"
                  className="tvo-circle-btn tvo-glass"
                  aria-label="保存先フォルダをファイルマネージャで開く"
                  title={`ファイルマネージャで開く: ${vaultPath}`}
                  onClick={revealVault}
                >
                  <IconFolder size={17} />
                </button>
              )}
              <div className="tvo-split" ref={kindRef}>
                <button type="button" className="tvo-split-main" onClick={props.onNewBoard}>
                  + 新規
                </button>
                <button
                  type="button"
                  className="tvo-split-more"
                  aria-label="種類を選んで新規作成"
                  aria-expanded={kindMenu}
                  onClick={() => setKindMenu((v) => !v)}
                >
                  ▾
                </button>
                {kindMenu && (
                  <div className="tvo-kind-menu" role="menu">
                    {kinds.map((k) => (
                      <button
                        key={k.kind}
                        type="button"
                        role="menuitem"
                        className="tvo-kind-item"
                        onClick={() => {
                          setKindMenu(false);
                          props.onCreate(k.kind);
                        }}
                      >
                        <span className="tvo-kind-item-icon" style={{ color: k.colour }}>
                          <KindIcon kind={k.kind} size={16} />
                        </span>
                        <span>
                          <span className="tvo-kind-item-label">{k.label}</span>
                          <span className="tvo-kind-item-desc">{k.description}</span>
                        </span>
                      </button>
                    ))}
                  </div>
                )}
              </div>
            </header>

            {sel.selected.size > 0 && (
              <div className="tvo-selection-bar tvo-glass">
                <span className="tvo-selection-count">{sel.selected.size} 件選択中</span>
                <span className="ts-caption">Ctrl+Click で複数選択 · Shift+Click で範囲選択</span>
                <span style={{ flex: 1 }} />
                <button type="button" className="tvo-bar-btn" onClick={exportSelected}>
                  <IconDownload size={14} /> エクスポート
                </button>
                <button type="button" className="tvo-bar-btn danger" disabled={allSelected} onClick={deleteSelected}>
                  <IconTrash size={14} /> 削除
                </button>
                <button type="button" className="tvo-bar-btn" onClick={() => setSel(EMPTY)}>
                  キャンセル
                </button>
              </div>
            )}

            {shown.length === 0 ? (
              <div className="tvo-no-match">"{query}" に一致するボードはありません</div>
            ) : mode === "grid" ? (
              <div className="tvo-board-grid">{shown.map(item)}</div>
            ) : (
              <div className="tvo-board-list tvo-glass">{shown.map(item)}</div>
            )}
          </>
        )}
      </div>
      {band && band.right - band.left + (band.bottom - band.top) > 0 && (
        <div
          className="tvo-band"
          style={{ left: band.left, top: band.top, width: band.right - band.left, height: band.bottom - band.top }}
        />
      )}
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={() => setMenu(null)} />}
    </div>
  );
}
