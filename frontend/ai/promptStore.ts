// The six overridable system prompts. An override is the raw text under the
// prompt's key in local storage, read at every call so an edit acts at once.
import {
  INCREMENTAL_CORE_PROMPT,
  INCREMENTAL_OLLAMA_PROMPT,
  REVIEW_PROMPT,
  TRANSCRIPT_FINAL_POLISH_PROMPT,
  TRANSCRIPT_REALTIME_PROMPT,
  TRANSCRIPT_REVIEW_PROMPT,
} from "./debugPrompts";

export type PromptId =
  | "transcriptRealtime"
  | "transcriptReview"
  | "transcriptFinalPolish"
  | "review"
  | "incrementalCore"
  | "incrementalOllama";

export interface PromptDef {
  id: PromptId;
  label: string;
  description: string;
  defaultValue: string;
}

export const PROMPT_DEFS: readonly PromptDef[] = [
  {
    id: "transcriptRealtime",
    label: "Transcript: リアルタイム整形",
    description: "音声書き起こし → Markdown 変換",
    defaultValue: TRANSCRIPT_REALTIME_PROMPT,
  },
  {
    id: "transcriptReview",
    label: "Transcript: 定期見直し (録音中)",
    description: "5 バッチごとに全体構造を見直し (## 統合・### 挿入・段落またぎ重複)",
    defaultValue: TRANSCRIPT_REVIEW_PROMPT,
  },
  {
    id: "transcriptFinalPolish",
    label: "Transcript: 最終整形 (録音停止後)",
    description: "荒削りの議事録を完成形に仕上げる (見出し追加・重複除去・誤字補正)",
    defaultValue: TRANSCRIPT_FINAL_POLISH_PROMPT,
  },
  {
    id: "review",
    label: "Periodic Review: ノード整理",
    description: "ノードをトピックツリーに整理",
    defaultValue: REVIEW_PROMPT,
  },
  {
    id: "incrementalCore",
    label: "Incremental AI: ノード生成 (Claude/OpenAI/Gemini)",
    description: "発話 → グラフノード変換",
    defaultValue: INCREMENTAL_CORE_PROMPT,
  },
  {
    id: "incrementalOllama",
    label: "Incremental AI: ノード生成 (Ollama)",
    description: "発話 → グラフノード変換 (Ollama 専用)",
    defaultValue: INCREMENTAL_OLLAMA_PROMPT,
  },
];

/** "tessivo_prompt_" + the id in snake case. */
export function promptKey(id: PromptId): string {
  return "tessivo_prompt_" + id.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase());
}

/** The stored override (an empty one included), else the default; a storage failure gives the default. */
export function readPrompt(id: PromptId, defaultText: string): string {
  try {
    const stored = localStorage.getItem(promptKey(id));
    return stored === null ? defaultText : stored;
  } catch {
    return defaultText;
  }
}

export function setPromptOverride(id: PromptId, text: string): void {
  try {
    localStorage.setItem(promptKey(id), text);
  } catch {
    // a full or missing storage keeps the built-in prompt
  }
}

export function clearPromptOverride(id: PromptId): void {
  try {
    localStorage.removeItem(promptKey(id));
  } catch {
    // nothing stored
  }
}

export function hasPromptOverride(id: PromptId): boolean {
  try {
    return localStorage.getItem(promptKey(id)) !== null;
  } catch {
    return false;
  }
}

export const getTranscriptRealtimePrompt = () => readPrompt("transcriptRealtime", TRANSCRIPT_REALTIME_PROMPT);
export const getTranscriptReviewPrompt = () => readPrompt("transcriptReview", TRANSCRIPT_REVIEW_PROMPT);
export const getTranscriptFinalPolishPrompt = () => readPrompt("transcriptFinalPolish", TRANSCRIPT_FINAL_POLISH_PROMPT);
export const getIncrementalCorePrompt = () => readPrompt("incrementalCore", INCREMENTAL_CORE_PROMPT);
export const getIncrementalOllamaPrompt = () => readPrompt("incrementalOllama", INCREMENTAL_OLLAMA_PROMPT);
