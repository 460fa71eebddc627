import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetBoardStore, useBoardStore } from "../session/boardStore";
import { emptySnapshot } from "../model/boards";
import { resetGraphStore, useGraphStore, type LogDrop } from "./graphStore";
import { LogSidebar, type LogSidebarProps } from "./LogSidebar";
import { copyAllText, putBack, SLIDE_IN_MAX } from "./LogSidebarModel";
import type { GraphEdge, GraphNode, LogEntry } from "../model/types";
import { HOVER_DWELL_MS } from "../ui/hoverDwell";

const node = (id: string, extra: Partial<GraphNode["data"]> = {}): GraphNode => ({
  id,
  type: "tessivoNode",
  position: { x: 0, y: 0 },
  data: { label: id, trigger: null, ...extra },
});
const edge = (source: string, target: string): GraphEdge => ({ id: `e-${source}-${target}`, source, target });
const entry = (id: string, text: string, extra: Partial<LogEntry> = {}): LogEntry => ({
  id,
  text,
  trigger: null,
  nodeIds: [],
  ...extra,
});

function show(overrides: Partial<LogSidebarProps> = {}) {
  const props: LogSidebarProps = {
    entries: [],
    interimText: "",
    activeId: null,
    onEntryHover: vi.fn(),
    onEntryClick: vi.fn(),
    onSidebarToggle: vi.fn(),
    onImport: vi.fn(),
    importing: false,
    resetKey: 0,
    ...overrides,
  };
  const view = render(<LogSidebar {...props} />);
  return { props, view, rerender: (more: Partial<LogSidebarProps>) => view.rerender(<LogSidebar {...props} {...more} />) };
}

const row = (text: string) => screen.getByText(text).closest("[data-entry-id]") as HTMLElement;
const clipboard = { writeText: vi.fn<(text: string) => Promise<void>>() };

beforeEach(() => {
  resetGraphStore();
  resetBoardStore();
  clipboard.writeText.mockReset().mockResolvedValue(undefined);
  Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("header", () => {
  it("copies the whole log as numbered lines and shows that for 1.8 s", async () => {
    vi.useFakeTimers();
    show({ entries: [entry("u-1", "予算を確認する"), entry("u-2", "日程を決める")] });
    expect(copyAllText([entry("a", "x"), entry("b", "y")])).toBe("1. x\n2. y");
    await act(async () => fireEvent.click(screen.getByTitle("ログを全文コピー")));
    expect(clipboard.writeText).toHaveBeenCalledWith("1. 予算を確認する\n2. 日程を決める");
    expect(screen.getByTitle("コピーしました")).toBeTruthy();
    act(() => vi.advanceTimersByTime(1_800));
    expect(screen.getByTitle("ログを全文コピー")).toBeTruthy();
  });

  it("shows nothing when the clipboard refuses", async () => {
    clipboard.writeText.mockRejectedValue(new Error("denied"));
    show({ entries: [entry("u-1", "予算")] });
    await act(async () => fireEvent.click(screen.getByTitle("ログを全文コピー")));
    expect(screen.queryByTitle("コピーしました")).toBeNull();
  });

  it("imports, and is disabled while an import runs, with an hourglass in the empty list", () => {
    const { props, rerender } = show();
    fireEvent.click(screen.getByTitle("テキストファイルを読み込んでグラフ化"));
    expect(props.onImport).toHaveBeenCalledTimes(1);
    expect(screen.queryByText("⏳")).toBeNull();
    rerender({ importing: true });
    expect((screen.getByTitle("テキストファイルを読み込んでグラフ化") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("⏳")).toBeTruthy();
    fireEvent.click(screen.getByTitle("ログパネルを閉じる"));
    expect(props.onSidebarToggle).toHaveBeenCalledTimes(1);
  });
});

describe("entries", () => {
  it("highlights by batch, reports the batch the pointer rests on and the entry on click", () => {
    vi.useFakeTimers();
    const entries = [entry("u-1", "予算を確認する", { batchId: "batch-1", nodeIds: ["n1"] }), entry("u-2", "日程を決める")];
    const { props } = show({ entries, activeId: "batch-1" });
    expect(row("予算を確認する").classList.contains("is-active")).toBe(true);
    expect(row("日程を決める").classList.contains("is-active")).toBe(false);
    // Swept across: the entries passed over light nothing up.
    fireEvent.pointerEnter(row("日程を決める"));
    fireEvent.pointerLeave(row("日程を決める"));
    fireEvent.pointerEnter(row("予算を確認する"));
    act(() => vi.advanceTimersByTime(HOVER_DWELL_MS));
    expect(props.onEntryHover).toHaveBeenCalledTimes(1);
    expect(props.onEntryHover).toHaveBeenLastCalledWith("batch-1");
    fireEvent.pointerLeave(row("予算を確認する"));
    act(() => vi.advanceTimersByTime(HOVER_DWELL_MS));
    expect(props.onEntryHover).toHaveBeenLastCalledWith(null);
    fireEvent.click(row("日程を決める"));
    expect(props.onEntryClick).toHaveBeenCalledWith("u-2");
  });

  it("marks drafts and shows the text being spoken", () => {
    show({ entries: [entry("u-1", "仮の発言", { provisional: true })], interimText: "いま話している" });
    expect(row("仮の発言").classList.contains("is-draft")).toBe(true);
    expect(screen.getByText("draft")).toBeTruthy();
    expect(screen.getByText("発言中")).toBeTruthy();
    expect(screen.getByText("いま話している")).toBeTruthy();
  });

  it("copies one entry from its toolbar with a check for 1.6 s", async () => {
    vi.useFakeTimers();
    show({ entries: [entry("u-1", "予算を確認する")] });
    fireEvent.pointerEnter(row("予算を確認する"));
    await act(async () => fireEvent.click(screen.getByTitle("クリップボードにコピー")));
    expect(clipboard.writeText).toHaveBeenCalledWith("予算を確認する");
    expect(row("予算を確認する").querySelector(".is-done")).not.toBeNull();
    act(() => vi.advanceTimersByTime(1_600));
    expect(row("予算を確認する").querySelector(".is-done")).toBeNull();
  });

  it("shows the speaker of the first node that has one", () => {
    useGraphStore.setState({ nodes: [node("n1"), node("n2", { speakerId: "s1" })] });
    useBoardStore.setState({ activeBoardId: "board-1", snapshots: { "board-1": emptySnapshot() } });
    show({ entries: [entry("u-1", "予算", { nodeIds: ["n1", "n2"] }), entry("u-2", "日程")] });
    expect(row("予算").querySelector(".tvo-logs-speaker")?.getAttribute("title")).toBe("Speaker 2");
    expect(row("日程").querySelector(".tvo-logs-speaker")).toBeNull();
  });
});

describe("slide-in", () => {
  const sliding = () => [...document.querySelectorAll(".tvo-logs-entry.is-new")].map((el) => el.getAttribute("data-entry-id"));
  const many = (n: number, from = 1) => Array.from({ length: n }, (_, i) => entry(`imp-${from + i}`, `行${from + i}`));

  it("slides in appended entries, only the last few of a long list at once, and nothing already shown", () => {
    const first = many(3);
    const { rerender } = show({ entries: first });
    expect(sliding()).toEqual([]);
    rerender({ entries: [...first, entry("u-4", "新しい発言")] });
    expect(sliding()).toEqual(["u-4"]);
    rerender({ entries: [] });
    rerender({ entries: many(500) });
    expect(sliding()).toEqual(many(SLIDE_IN_MAX, 500 - SLIDE_IN_MAX + 1).map((e) => e.id));
  });
});

describe("following the end", () => {
  it("keeps following while its own smooth scroll passes places short of the end, and stops when the user scrolls up", () => {
    const scrolls = vi.fn();
    Object.defineProperty(HTMLElement.prototype, "scrollIntoView", { value: scrolls, configurable: true });
    try {
      const rows = (n: number) => Array.from({ length: n }, (_, i) => entry(`u-${i + 1}`, `発言${i + 1}`));
      const { rerender } = show({ entries: rows(3) });
      const list = screen.getByRole("list");
      let height = 1000;
      Object.defineProperty(list, "clientHeight", { value: 600, configurable: true });
      Object.defineProperty(list, "scrollHeight", { get: () => height, configurable: true });
      const scrollTo = (top: number) => {
        list.scrollTop = top;
        fireEvent.scroll(list);
      };
      scrollTo(400); // at the end
      const calls = () => scrolls.mock.calls.length;

      height = 1200; // three rows at once: the end is 200 px further
      rerender({ entries: rows(6) });
      const afterBurst = calls();
      scrollTo(420); // the smooth scroll under way, 180 px short of the end
      height = 1260;
      rerender({ entries: rows(7) });
      expect(calls()).toBe(afterBurst + 1);

      scrollTo(300); // the user scrolls up
      height = 1320;
      rerender({ entries: rows(8) });
      expect(calls()).toBe(afterBurst + 1);
    } finally {
      Reflect.deleteProperty(HTMLElement.prototype, "scrollIntoView");
    }
  });
});

describe("a long log", () => {
  it("draws only the entries near the view of a 10,000-entry log, following its end until scrolled", () => {
    useGraphStore.setState({ nodes: Array.from({ length: 10_000 }, (_, i) => node(`n${i + 1}`, { speakerId: "s0" })) });
    useBoardStore.setState({ activeBoardId: "board-1", snapshots: { "board-1": emptySnapshot() } });
    const entries = Array.from({ length: 10_000 }, (_, i) => entry(`imp-${i + 1}`, `行${i + 1}`, { nodeIds: [`n${i + 1}`] }));
    show({ entries });
    const drawn = () => [...document.querySelectorAll(".tvo-logs-entry")].map((el) => el.getAttribute("data-entry-id"));
    expect(drawn().length).toBeLessThan(60);
    expect(drawn().at(-1)).toBe("imp-10000");
    expect(document.querySelectorAll(".tvo-logs-speaker").length).toBe(drawn().length);

    const list = screen.getByRole("list");
    Object.defineProperty(list, "clientHeight", { value: 600, configurable: true });
    Object.defineProperty(list, "scrollHeight", { value: 10_000 * 43, configurable: true });
    list.scrollTop = 5_000 * 43;
    fireEvent.scroll(list);
    expect(drawn().length).toBeLessThan(60);
    expect(drawn()).toContain("imp-5001");
    const spacers = [...document.querySelectorAll<HTMLElement>(".tvo-logs-spacer")].map((el) => parseFloat(el.style.height));
    expect(spacers).toHaveLength(2);
    // Each spacer stands for its rows and their gaps, less the gap the list puts after it.
    const first = Number(drawn()[0]!.slice("imp-".length)) - 1;
    expect(spacers).toEqual([first * 43 - 3, (10_000 - first - drawn().length) * 43 - 3]);
  });
});

describe("take off and put back", () => {
  const g = () => useGraphStore.getState();
  const entries = [entry("u-1", "予算を確認する", { nodeIds: ["a", "b"] })];

  function toggle(title: string) {
    fireEvent.pointerEnter(row("予算を確認する"));
    fireEvent.click(within(row("予算を確認する")).getByTitle(title));
  }

  it("restores the nodes with their edges, even after other nodes were added", () => {
    useGraphStore.setState({ nodes: [node("root"), node("a"), node("b")], edges: [edge("root", "a"), edge("a", "b")] });
    show({ entries });
    toggle("ボードから除く");
    expect(g().nodes.map((n) => n.id)).toEqual(["root"]);
    expect(g().edges).toEqual([]);
    expect(row("予算を確認する").classList.contains("is-removed")).toBe(true);
    act(() => useGraphStore.setState({ nodes: [...g().nodes, node("later")] }));
    toggle("ボードに戻す");
    expect(g().nodes.map((n) => n.id)).toEqual(["root", "later", "a", "b"]);
    expect(g().edges.map((e) => e.id)).toEqual(["e-root-a", "e-a-b"]);
    expect(row("予算を確認する").classList.contains("is-removed")).toBe(false);
  });

  it("takes off in one undo step", () => {
    useGraphStore.setState({ nodes: [node("root"), node("a"), node("b")], edges: [edge("root", "a")] });
    show({ entries });
    toggle("ボードから除く");
    act(() => g().undo());
    expect(g().nodes.map((n) => n.id)).toEqual(["root", "a", "b"]);
    expect(g().edges.map((e) => e.id)).toEqual(["e-root-a"]);
  });

  it("still offers the take-off when the nodes are gone, and then removes nothing", () => {
    useGraphStore.setState({ nodes: [node("root")] });
    show({ entries });
    toggle("ボードから除く");
    expect(g().nodes.map((n) => n.id)).toEqual(["root"]);
    toggle("ボードに戻す");
    expect(g().nodes.map((n) => n.id)).toEqual(["root"]);
  });

  it("forgets its marks when the reset key changes", () => {
    useGraphStore.setState({ nodes: [node("a"), node("b")] });
    const { rerender } = show({ entries });
    toggle("ボードから除く");
    rerender({ resetKey: 1 });
    expect(row("予算を確認する").classList.contains("is-removed")).toBe(false);
    expect(within(row("予算を確認する")).getByTitle("ボードから除く")).toBeTruthy();
  });

  it("keeps the live node last when putting nodes back", () => {
    const live = node("live-node", { isLive: true });
    const out = putBack({ nodes: [node("a")], edges: [] }, [node("x"), live], []);
    expect(out.nodes.map((n) => n.id)).toEqual(["x", "a", "live-node"]);
  });
});

describe("dragging an entry", () => {
  let canvas: HTMLElement;
  let drops: LogDrop[];
  let stop: () => void;
  beforeEach(() => {
    canvas = document.createElement("div");
    canvas.className = "tvo-canvas";
    document.body.appendChild(canvas);
    drops = [];
    stop = useGraphStore.subscribe((state, before) => {
      if (state.logDrop && state.logDrop !== before.logDrop) drops.push(state.logDrop);
    });
    document.elementFromPoint = (x: number) => (x >= 500 ? canvas : document.body);
  });
  afterEach(() => {
    stop();
    canvas.remove();
  });

  function gesture(dx: number, endX = 100 + dx) {
    const el = row("予算を確認する");
    fireEvent.pointerDown(el, { button: 0, clientX: 100, clientY: 100 });
    fireEvent.pointerMove(window, { clientX: 100 + dx, clientY: 100 });
    fireEvent.pointerUp(window, { clientX: endX, clientY: 100 });
    fireEvent.click(el);
  }

  it("treats a 7 px move as a click", () => {
    const { props } = show({ entries: [entry("u-1", "予算を確認する", { trigger: "summary" })] });
    gesture(7);
    expect(props.onEntryClick).toHaveBeenCalledWith("u-1");
    expect(drops).toHaveLength(0);
  });

  it("drags from 8 px with a ghost, drops on the canvas and swallows the click after it", () => {
    const { props } = show({ entries: [entry("u-1", "予算を確認する", { trigger: "summary" })] });
    const el = row("予算を確認する");
    fireEvent.pointerDown(el, { button: 0, clientX: 100, clientY: 100 });
    fireEvent.pointerMove(window, { clientX: 108, clientY: 100 });
    const ghost = document.querySelector(".tvo-logs-ghost") as HTMLElement;
    expect(ghost.textContent).toBe("予算を確認する");
    expect([ghost.style.left, ghost.style.top]).toEqual(["124px", "88px"]);
    expect(document.body.style.cursor).toBe("grabbing");
    fireEvent.pointerUp(window, { clientX: 600, clientY: 240 });
    fireEvent.click(el);
    expect(props.onEntryClick).not.toHaveBeenCalled();
    expect(document.querySelector(".tvo-logs-ghost")).toBeNull();
    expect(document.body.style.cursor).toBe("");
    expect(drops).toEqual([{ text: "予算を確認する", trigger: "summary", clientX: 600, clientY: 240 }]);
  });

  it("does nothing when dropped outside the canvas", () => {
    show({ entries: [entry("u-1", "予算を確認する")] });
    gesture(40, 200);
    expect(drops).toHaveLength(0);
  });
});
