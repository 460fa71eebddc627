import { describe, expect, it } from "vitest";
import { bubbleText, dockExpression, echoOf, MASCOT_INTERJECTIONS, nextChatter } from "./mascotTexts";
import { screenReaderStatus, silencePromptAnnouncement, speechErrorAnnouncement } from "../announcements";

const seq = (...values: number[]) => {
  let i = 0;
  return () => values[i++ % values.length];
};

describe("Tako's words", () => {
  it.each([
    [true, "error", true, "success"],
    [false, "analyzing", false, "thinking"],
    [false, "error", false, "alert"],
    [false, "listening", true, "listening"],
    [false, "idle", false, "idle"],
  ] as const)("celebrating=%s phase=%s recording=%s looks %s", (c, phase, rec, want) => {
    expect(dockExpression(c, phase, rec)).toBe(want);
  });

  it("echoes only texts of six characters or more, cutting long words", () => {
    expect(echoOf("予算の話だ")).toBeNull();
    expect(echoOf("   予算の話だ   ")).toBeNull();
    const echo = echoOf("それでは来期のマーケティング戦略について", () => 0);
    expect(echo).toMatch(/…ふむ$/);
    expect(echo!.replace("…ふむ", "").length).toBeLessThanOrEqual(13);
  });

  it("chatter is none four ticks in ten and never repeats an interjection", () => {
    expect(nextChatter("なるほど", "", seq(0.39))).toBeNull();
    // 0.5 passes the silence draw, 0.9 skips the echo, the draw picks "なるほど" (index 1).
    expect(nextChatter("なるほど", "", seq(0.5, 0.9, 1.5 / 7))).toBe(MASCOT_INTERJECTIONS[2]);
    expect(nextChatter(null, "", seq(0.5, 0.9, 1.5 / 7))).toBe("なるほど");
    // An echo that gives nothing falls back to an interjection.
    expect(nextChatter(null, "短い", seq(0.5, 0.1, 0))).toBe("ふむふむ...");
  });

  it("picks the bubble: announcement, then chatter while recording, then the empty-board line", () => {
    const base = { announcement: null, recording: false, chatter: null, isEmpty: true, hasStartedRecording: false };
    expect(bubbleText(base)?.text).toBe("ぼく Tako。話したことを編んでいくよ");
    expect(bubbleText({ ...base, hasStartedRecording: true })?.text).toBe("ノードはまだ。もう少し話してみる？");
    expect(bubbleText({ ...base, recording: true })).toBeNull();
    expect(bubbleText({ ...base, recording: true, chatter: "おっ" })?.text).toBe("おっ");
    expect(bubbleText({ ...base, announcement: "やあ", recording: true, chatter: "おっ" })).toEqual({ text: "やあ", kind: "announcement" });
    expect(bubbleText({ ...base, isEmpty: false })).toBeNull();
  });
});

describe("root announcements", () => {
  it("words the silence prompt and the speech error", () => {
    expect(silencePromptAnnouncement("予算", 5, () => 0.99)).toEqual({
      id: "silence-prompt-5",
      text: "「予算」、もう一段深掘りする？",
      durationMs: 5500,
      multiline: true,
    });
    expect(speechErrorAnnouncement("マイクの使用が拒否されました", 7).text).toBe(
      "ちょっと聞こえない…マイクの許可を確認してね（マイクの使用が拒否されました）",
    );
    expect(speechErrorAnnouncement("network", 7)).toMatchObject({ id: "stt-error-7", text: "ちょっと聞こえない…network", durationMs: 6000 });
  });

  it("reads the most pressing state to screen readers", () => {
    const s = { recordingError: null, modelError: null, engineUnreachable: false, phase: "idle" as const };
    expect(screenReaderStatus({ ...s, recordingError: "x", modelError: "y" })).toBe("録音エラー: x");
    expect(screenReaderStatus({ ...s, modelError: "y", engineUnreachable: true })).toBe("AI エラー: y");
    expect(screenReaderStatus({ ...s, engineUnreachable: true })).toBe("AI エンジンに接続できません。");
    expect(screenReaderStatus({ ...s, phase: "listening" })).toBe("録音を開始しました。聴いています。");
    expect(screenReaderStatus({ ...s, phase: "analyzing" })).toBe("録音を停止しました。内容を整理中です。");
    expect(screenReaderStatus(s)).toBe("録音していません。");
  });
});
