// Tuning values of the pipeline, the speech engines and the layout, changed at
// run time from the tuning panel and kept in local storage.

import speechCut from "./speechCutTable.json";

export const TUNE_STORAGE_KEY = "tessivo_tune_params";

export const TUNE_DEFAULTS = {
  BUFFER_SILENCE_MS: 3000,
  SOFT_COMMIT_MS: 1700,
  LIVE_NODE_MAX_MS: 2400,
  FLUSH_DELAY: 500,
  FLUSH_MIN_CHARS: 6,
  FLUSH_MAX_CHARS: 15,
  // When speech starts and ends: the same table the native recognizer reads.
  WHISPER_SILENCE_MS: speechCut.WHISPER_SILENCE_MS.default,
  WHISPER_RMS_THRESHOLD: speechCut.WHISPER_RMS_THRESHOLD.default,
  WHISPER_CONFIRM_FRAMES: speechCut.WHISPER_CONFIRM_FRAMES.default,
  WHISPER_INTERIM_INTERVAL: speechCut.WHISPER_INTERIM_INTERVAL.default,
  V_GAP: 44,
  SIBLING_GAP: 16,
  H_GAP: 28,
  APPEND_GAP_Y: 112,
} as const;

export type TuneKey = keyof typeof TUNE_DEFAULTS;
export type TuneParams = { [K in TuneKey]: number };

export interface TuneParamDef {
  key: TuneKey;
  section: string;
  unit: string;
  label: string;
  min: number;
  max: number;
  step: number;
  hint: string;
}

export const TUNE_PARAM_DEFS: readonly TuneParamDef[] = [
  {
    key: "BUFFER_SILENCE_MS",
    section: "タイミング",
    unit: "ms",
    label: "バッファフラッシュ待機",
    min: 500,
    max: 10000,
    step: 100,
    hint: "無音後 AI へ送るまでの待機。長いほど1回の AI 呼び出しに含まれる発話量が増えまとまりやすい",
  },
  {
    key: "SOFT_COMMIT_MS",
    section: "タイミング",
    unit: "ms",
    label: "Soft-commit 待機",
    min: 200,
    max: 4000,
    step: 100,
    hint: "interim テキストが安定してからバッファ追加するまでの待機。短いと細切れになる",
  },
  {
    key: "LIVE_NODE_MAX_MS",
    section: "タイミング",
    unit: "ms",
    label: "Liveノード強制コミット",
    min: 500,
    max: 6000,
    step: 100,
    hint: "soft-commit が起きなかった場合の強制バッファ追加。SOFT_COMMIT_MS より大きくすること",
  },
  {
    key: "FLUSH_DELAY",
    section: "STT / Web Speech",
    unit: "ms",
    label: "沈黙後 final 確定待機",
    min: 100,
    max: 2000,
    step: 50,
    hint: "短いほどレスポンスが速いが、文末が切れやすくなる",
  },
  {
    key: "FLUSH_MIN_CHARS",
    section: "STT / Web Speech",
    unit: "文字",
    label: "final 最低文字数",
    min: 1,
    max: 20,
    step: 1,
    hint: "この文字数未満は final にしない。少ないとノイズでも発火する",
  },
  {
    key: "FLUSH_MAX_CHARS",
    section: "STT / Web Speech",
    unit: "文字",
    label: "強制 final 文字数",
    min: 5,
    max: 60,
    step: 1,
    hint: "連続発話をここで区切る。小さいほど細切れ、大きいほど1ノードにまとまりやすい",
  },
  {
    key: "WHISPER_SILENCE_MS",
    section: "STT / Whisper",
    unit: "ms",
    label: "Whisper 無音判定時間",
    min: speechCut.WHISPER_SILENCE_MS.min,
    max: speechCut.WHISPER_SILENCE_MS.max,
    step: 50,
    hint: "短いほど発話を早く確定するが文末が切れやすい",
  },
  {
    key: "WHISPER_RMS_THRESHOLD",
    section: "STT / Whisper",
    unit: "rms",
    label: "発話判定音量閾値",
    min: speechCut.WHISPER_RMS_THRESHOLD.min,
    max: speechCut.WHISPER_RMS_THRESHOLD.max,
    step: 0.00005,
    hint: "高いほど環境音を無視する。低いほど微小音を拾う。ノートパソコンの内蔵マイクは 0.0002 程度",
  },
  {
    key: "WHISPER_CONFIRM_FRAMES",
    section: "STT / Whisper",
    unit: "frames",
    label: "発話確定連続フレーム数",
    min: speechCut.WHISPER_CONFIRM_FRAMES.min,
    max: speechCut.WHISPER_CONFIRM_FRAMES.max,
    step: 1,
    hint: "大きいほど誤検知が減るが発話開始の認識が遅れる",
  },
  {
    key: "WHISPER_INTERIM_INTERVAL",
    section: "STT / Whisper",
    unit: "ms",
    label: "Whisper 中間結果間隔",
    min: speechCut.WHISPER_INTERIM_INTERVAL.min,
    max: speechCut.WHISPER_INTERIM_INTERVAL.max,
    step: 100,
    hint: "短いほどリアルタイムに更新されるが Whisper 呼び出しが増える。次回 start から有効",
  },
  {
    key: "V_GAP",
    section: "レイアウト",
    unit: "px",
    label: "垂直ギャップ (親→子)",
    min: 8,
    max: 120,
    step: 2,
    hint: "親ノードと子ノードの縦方向の間隔",
  },
  {
    key: "SIBLING_GAP",
    section: "レイアウト",
    unit: "px",
    label: "兄弟ノード間ギャップ",
    min: 4,
    max: 80,
    step: 2,
    hint: "同じ親を持つ兄弟ノード間の横方向の間隔",
  },
  {
    key: "H_GAP",
    section: "レイアウト",
    unit: "px",
    label: "ルートツリー間ギャップ",
    min: 8,
    max: 120,
    step: 2,
    hint: "独立したルートツリー間の横方向の間隔",
  },
  {
    key: "APPEND_GAP_Y",
    section: "レイアウト",
    unit: "px",
    label: "Capture 縦オフセット",
    min: 40,
    max: 240,
    step: 4,
    hint: "発話キャプチャ時に親ノードの何 px 下にノードを配置するか",
  },
];

// Values of earlier versions that are dropped when read back.
const STALE_VALUES: Partial<Record<TuneKey, readonly number[]>> = {
  WHISPER_RMS_THRESHOLD: [0.005, 0.002, 0.0002],
  WHISPER_CONFIRM_FRAMES: [5],
};

type Listener = (params: TuneParams) => void;

let cache: TuneParams | null = null;
const listeners = new Set<Listener>();

function readStored(): Partial<TuneParams> {
  let text: string | null;
  try {
    text = localStorage.getItem(TUNE_STORAGE_KEY);
  } catch {
    return {};
  }
  if (!text) return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return {};
  }
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return {};
  const out: Partial<TuneParams> = {};
  for (const key of Object.keys(TUNE_DEFAULTS) as TuneKey[]) {
    const value = (parsed as Record<string, unknown>)[key];
    if (typeof value !== "number" || !Number.isFinite(value)) continue;
    if (STALE_VALUES[key]?.includes(value)) continue;
    out[key] = value;
  }
  return out;
}

/** The current values: the defaults overlaid with the stored ones, cached after the first read. */
export function getTuneParams(): TuneParams {
  if (!cache) cache = { ...TUNE_DEFAULTS, ...readStored() };
  return cache;
}

function store(params: TuneParams): void {
  try {
    localStorage.setItem(TUNE_STORAGE_KEY, JSON.stringify(params));
  } catch {
    // A full or refused storage keeps the values in memory for this run.
  }
}

function notify(params: TuneParams): void {
  for (const listener of [...listeners]) listener(params);
}

/** Sets one value, stores the whole object and tells the listeners. */
export function setTuneParam(key: TuneKey, value: number): void {
  const next = { ...getTuneParams(), [key]: value };
  cache = next;
  store(next);
  notify(next);
}

export function resetTuneParam(key: TuneKey): void {
  setTuneParam(key, TUNE_DEFAULTS[key]);
}

/** Back to the defaults; the stored key is removed. */
export function resetAllTuneParams(): void {
  const next: TuneParams = { ...TUNE_DEFAULTS };
  cache = next;
  try {
    localStorage.removeItem(TUNE_STORAGE_KEY);
  } catch {
    // Ignored: the defaults are in memory.
  }
  notify(next);
}

/** Listeners are called synchronously, in subscription order. */
export function subscribeTuneParams(listener: Listener): () => void {
  // A function subscribed twice is called twice, so wrap it.
  const entry: Listener = (p) => listener(p);
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

export function hasTuneOverrides(): boolean {
  try {
    return localStorage.getItem(TUNE_STORAGE_KEY) !== null;
  } catch {
    return false;
  }
}

/** Forgets the cache so the next read goes to storage (tests). */
export function resetTuneCacheForTesting(): void {
  cache = null;
  listeners.clear();
}
