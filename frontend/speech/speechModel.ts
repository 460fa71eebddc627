// The speech model the recognizers here stand on: when it is missing, recording cannot start,
// and the user is sent to the speech settings to download it.

export const SPEECH_MODEL_MISSING_TEXT =
  "音声認識モデルがまだありません。設定の「音声」タブで Whisper モデルをダウンロードしてから、もう一度録音してください。";

/** A file is there but cannot be loaded: said as damaged, as the speech tab says it. */
export const SPEECH_MODEL_DAMAGED_TEXT =
  "音声認識モデルのファイルが壊れているため使えません。設定の「音声」タブでもう一度ダウンロードしてから、録音してください。";

/** Whether an engine message says the model cannot be used (the root then opens the speech tab). */
export function isSpeechModelMissing(text: string | null | undefined): boolean {
  return text === SPEECH_MODEL_MISSING_TEXT || text === SPEECH_MODEL_DAMAGED_TEXT;
}
