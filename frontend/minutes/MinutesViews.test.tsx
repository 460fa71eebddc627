import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { EditorView } from "@codemirror/view";
import { createRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "../model/boards";
import { resetBoardStore, useBoardStore } from "../session/boardStore";
import { installFakeIpc } from "../platform/testing";
import { downloadMinutes } from "./downloadMinutes";
import { MinutesEditor, type MinutesEditorHolders } from "./MinutesEditor";
import { MinutesHeader } from "./MinutesHeader";
import { PolishProposal } from "./PolishProposal";
import TranscriptView from "./TranscriptView";
import { readBoardFile, writeBoardFile } from "../vault/boardFile";

const BOARD = "board-1-abcde";
const transcript = () => useBoardStore.getState().snapshots[BOARD]?.transcript;

function seed(markdown: string) {
  resetBoardStore();
  useBoardStore.setState({
    boards: [{ id: BOARD, name: "議事録 1", createdAt: new Date(2026, 11, 14, 9).getTime(), updatedAt: 0, kind: "transcript" }],
    activeBoardId: BOARD,
    snapshots: { [BOARD]: { ...emptySnapshot(), transcript: { markdown, lastFormattedRawId: null, protectedRanges: [], lastFormattedAt: 0 } } },
  });
}

function holders(): MinutesEditorHolders {
  return { applyFn: createRef(), setInterimFn: createRef(), appendRawFn: createRef() } as MinutesEditorHolders;
}

beforeEach(() => seed("# 議事録"));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("MinutesEditor", () => {
  it("shows interim and raw text at the end without storing it, and stores formatted appends", () => {
    const h = holders();
    const { container } = render(<MinutesEditor boardId={BOARD} holders={h} />);
    act(() => {
      h.setInterimFn.current!("えっと");
      h.appendRawFn.current!("予算は来月");
      h.setInterimFn.current!("");
    });
    expect(container.querySelector(".cm-raw")?.textContent).toBe("予算は来月");
    expect(container.querySelector(".cm-interim")).toBeNull();
    expect(transcript()?.markdown).toBe("# 議事録");
    act(() => h.applyFn.current!("予算は来月に決めます。", true));
    expect(container.querySelector(".cm-raw")).toBeNull();
    expect(transcript()?.markdown).toBe("# 議事録\n予算は来月に決めます。");
  });

  it("a user edit stores the minutes without the regions and records its range after 500 ms", async () => {
    vi.useFakeTimers();
    const h = holders();
    const { container } = render(<MinutesEditor boardId={BOARD} holders={h} />);
    act(() => h.appendRawFn.current!("生の発言"));
    const view = EditorView.findFromDOM(container.querySelector(".cm-editor") as HTMLElement)!;
    act(() => view.dispatch({ changes: { from: 0, insert: "追記 " }, userEvent: "input.type" }));
    expect(transcript()?.markdown).toBe("追記 # 議事録");
    expect(transcript()?.protectedRanges).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(transcript()?.protectedRanges).toEqual([{ from: 0, to: 3, reason: "user-edit", touchedAt: Date.now() - 500 }]);
    act(() => h.applyFn.current!("# 新しい全文", false));
    expect(transcript()).toMatchObject({ markdown: "# 新しい全文", protectedRanges: [] });
  });

  it("19 characters typed one at a time give one protected range, also across two pauses", async () => {
    vi.useFakeTimers();
    const h = holders();
    const { container } = render(<MinutesEditor boardId={BOARD} holders={h} />);
    const view = EditorView.findFromDOM(container.querySelector(".cm-editor") as HTMLElement)!;
    const typed = "決定事項：来週までに見積もりを出します";
    expect(typed).toHaveLength(19);
    let at = view.state.doc.length;
    for (const [i, ch] of [...typed].entries()) {
      act(() => view.dispatch({ changes: { from: at, insert: ch }, userEvent: "input.type" }));
      at += ch.length;
      if (i === 9) await act(() => vi.advanceTimersByTimeAsync(600));
    }
    await act(() => vi.advanceTimersByTimeAsync(600));
    const end = view.state.doc.length;
    expect(transcript()?.protectedRanges).toEqual([{ from: end - 19, to: end, reason: "user-edit", touchedAt: expect.any(Number) }]);
  });

  it("a reopened board shows the segments after the last formatted one as raw text again, also when its snapshot comes late", () => {
    const seg = (id: string, text: string) => ({ id, startMs: 0, endMs: 1, text, speakerId: "", finalized: true, createdAt: 1 });
    const stored = {
      ...emptySnapshot(),
      rawSegments: [seg("r1", "冒頭の挨拶"), seg("r2", "予算は来月"), seg("r3", "担当は田中さん")],
      transcript: { markdown: "# 議事録", lastFormattedRawId: "r1", protectedRanges: [], lastFormattedAt: 1 },
    };
    useBoardStore.setState({ snapshots: { [BOARD]: stored } });
    const rawText = (c: HTMLElement) => [...c.querySelectorAll(".cm-raw")].map((e) => e.textContent).join("|");
    const first = render(<MinutesEditor boardId={BOARD} holders={holders()} />);
    expect(rawText(first.container)).toBe("予算は来月|担当は田中さん");
    expect(EditorView.findFromDOM(first.container.querySelector(".cm-editor") as HTMLElement)!.state.doc.toString()).toBe(
      "# 議事録\n予算は来月\n担当は田中さん",
    );
    expect(transcript()?.markdown).toBe("# 議事録");
    first.unmount();

    // Opened from its file: the view is there before the snapshot.
    useBoardStore.setState({ snapshots: {} });
    const late = render(<MinutesEditor boardId={BOARD} holders={holders()} />);
    expect(rawText(late.container)).toBe("");
    act(() => useBoardStore.setState({ snapshots: { [BOARD]: { ...stored, transcript: undefined } } }));
    expect(rawText(late.container)).toBe("冒頭の挨拶|予算は来月|担当は田中さん");
  });

  it("text typed below the raw text stays below it in the store, the board's file and after a restart", () => {
    const seg = (id: string, text: string) => ({ id, startMs: 0, endMs: 1, text, speakerId: "", finalized: true, createdAt: 1 });
    useBoardStore.setState((s) => ({
      snapshots: { [BOARD]: { ...s.snapshots[BOARD], rawSegments: [seg("r1", "予算は来月"), seg("r2", "担当は田中さん")] } },
    }));
    const docOf = (c: HTMLElement) => EditorView.findFromDOM(c.querySelector(".cm-editor") as HTMLElement)!;
    const first = render(<MinutesEditor boardId={BOARD} holders={holders()} />);
    const view = docOf(first.container);
    act(() => view.dispatch({ changes: { from: view.state.doc.length, insert: "\n## 決定事項\n- 見積もりは来週" }, userEvent: "input.type" }));
    const shown = "# 議事録\n予算は来月\n担当は田中さん\n## 決定事項\n- 見積もりは来週";
    expect(view.state.doc.toString()).toBe(shown);
    expect(transcript()).toMatchObject({ markdown: "# 議事録\n## 決定事項\n- 見積もりは来週", rawAt: 5 });
    first.unmount();

    const file = writeBoardFile({ id: BOARD, name: "議事録 1", kind: "transcript", createdAt: 0 }, useBoardStore.getState().snapshots[BOARD]!, 0);
    expect(file).toContain("# 議事録\n\n予算は来月\n\n担当は田中さん\n\n## 決定事項\n- 見積もりは来週\n");
    resetBoardStore();
    useBoardStore.setState({ snapshots: { [BOARD]: readBoardFile(file)!.snapshot } });
    const again = render(<MinutesEditor boardId={BOARD} holders={holders()} />);
    expect(docOf(again.container).state.doc.toString()).toBe(shown);
    expect([...again.container.querySelectorAll(".cm-raw")].map((e) => e.textContent)).toEqual(["予算は来月", "担当は田中さん"]);
  });

  it("shows the placeholder on an empty document", () => {
    seed("");
    const { container } = render(<MinutesEditor boardId={BOARD} holders={holders()} />);
    expect(container.querySelector(".cm-placeholder")?.textContent).toBe("議事録");
  });
});

describe("PolishProposal", () => {
  it("counts added and removed lines, collapses unchanged runs, and takes Ctrl+Enter and Escape", () => {
    seed("a\nb\nc\nd\ne\nf\n古い");
    const onAccept = vi.fn();
    const onReject = vi.fn();
    render(<PolishProposal boardId={BOARD} proposedMarkdown={"a\nb\nc\nd\ne\nf\n新しい\n"} onAccept={onAccept} onReject={onReject} />);
    expect(screen.getByText("+2行")).toBeTruthy();
    expect(screen.getByText("−1行")).toBeTruthy();
    expect(screen.getByText("… 4 行は変更なし …")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Enter", ctrlKey: true });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onAccept).toHaveBeenCalledTimes(1);
    expect(onReject).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText("プレビュー"));
    expect(document.querySelector("pre")?.textContent).toBe("a\nb\nc\nd\ne\nf\n新しい\n");
  });

  it("a proposal equal to the minutes shows no changes", () => {
    seed("一\n二");
    render(<PolishProposal boardId={BOARD} proposedMarkdown={"一\n二"} onAccept={() => {}} onReject={() => {}} />);
    expect(screen.getByText("+0行")).toBeTruthy();
    expect(screen.getByText("−0行")).toBeTruthy();
  });
});

describe("MinutesHeader", () => {
  it("shows date and count, renames on Enter, keeps the name for blanks, the same name and Escape", () => {
    seed("あ".repeat(1234));
    render(<MinutesHeader boardId={BOARD} isRecording={false} formatterState="polishing" onDownload={() => {}} />);
    expect(screen.getByText("2026.12.14")).toBeTruthy();
    expect(screen.getByText("1,234字")).toBeTruthy();
    expect(screen.getByText("最終仕上げ中")).toBeTruthy();
    const rename = (value: string, key: string) => {
      fireEvent.click(screen.getByTitle("クリックして編集"));
      const input = screen.getByLabelText("タイトル");
      fireEvent.change(input, { target: { value } });
      fireEvent.keyDown(input, { key });
      fireEvent.blur(input);
    };
    rename("   ", "Enter");
    rename("別名", "Escape");
    expect(useBoardStore.getState().boards[0].name).toBe("議事録 1");
    rename(" 定例会 ", "Enter");
    expect(useBoardStore.getState().boards[0].name).toBe("定例会");
  });

  it("counts recording time in m:ss", async () => {
    vi.useFakeTimers();
    render(<MinutesHeader boardId={BOARD} isRecording formatterState="idle" onDownload={() => {}} />);
    await act(() => vi.advanceTimersByTimeAsync(65_000));
    expect(screen.getByText("1:05")).toBeTruthy();
  });
});

describe("downloadMinutes", () => {
  it("the download holds every utterance not formatted yet, after the minutes, as the editor shows them", async () => {
    const texts = Array.from({ length: 8 }, (_, i) => `発言${i + 1}`);
    useBoardStore.setState((s) => ({
      snapshots: {
        [BOARD]: {
          ...s.snapshots[BOARD],
          rawSegments: texts.map((text, i) => ({ id: `r${i}`, startMs: i, endMs: i + 1, text, speakerId: "", finalized: true, createdAt: i })),
        },
      },
    }));
    const ipc = installFakeIpc();
    let data = "";
    ipc.on("plugin:path|resolve_directory", () => "/home/u/Downloads");
    ipc.on("plugin:dialog|save", () => "/home/u/Downloads/transcript.md");
    ipc.on("plugin:fs|write_text_file", (args) => ((data = String(args.data)), null));
    render(<TranscriptView boardId={BOARD} isRecording={false} onStartRecord={() => {}} onStopRecord={() => {}} />);
    fireEvent.click(screen.getByLabelText("Markdown としてダウンロード"));
    await vi.waitFor(() => expect(data).not.toBe(""));
    expect(data).toBe(["# 議事録", ...texts].join("\n\n"));
  });


  it("writes transcript.md where the save dialog says; empty minutes and a cancel do nothing", async () => {
    const ipc = installFakeIpc();
    const written: unknown[] = [];
    let answer: string | null = "/home/u/Downloads/transcript.md";
    ipc.on("plugin:path|resolve_directory", () => "/home/u/Downloads");
    ipc.on("plugin:dialog|save", (args) => {
      written.push(args.options);
      return answer;
    });
    ipc.on("plugin:fs|write_text_file", (args) => {
      written.push([args.path, args.data]);
      return null;
    });
    expect(await downloadMinutes("")).toBeNull();
    expect(written).toEqual([]);
    expect(await downloadMinutes("# 議事録")).toBeNull();
    expect(written).toEqual([
      { defaultPath: "/home/u/Downloads/transcript.md", filters: [{ name: "Markdown", extensions: ["md"] }] },
      ["/home/u/Downloads/transcript.md", "# 議事録"],
    ]);
    answer = null;
    written.length = 0;
    expect(await downloadMinutes("# 議事録")).toBeNull();
    expect(written).toHaveLength(1);
  });
});
