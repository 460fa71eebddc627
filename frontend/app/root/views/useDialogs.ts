// Which of the root's dialogs are open, and the notice the settings dialog opens with.
import { useCallback, useMemo, useState } from "react";

export type DialogName = "palette" | "tuning" | "settings" | "shortcuts" | "newBoard";

const ALL_CLOSED: Readonly<Record<DialogName, boolean>> = { palette: false, tuning: false, settings: false, shortcuts: false, newBoard: false };

export interface Dialogs {
  shown: Readonly<Record<DialogName, boolean>>;
  /** Shown at the top of the settings dialog's speech tab while it stays open. */
  speechNotice: string | undefined;
  open: (d: DialogName) => void;
  /** Closing the settings dialog also drops its notice. */
  close: (d: DialogName) => void;
  toggle: (d: DialogName) => void;
  /** Opens the settings dialog with `text` shown on its speech tab. */
  openSettingsWith: (text: string) => void;
}

export function useDialogs(): Dialogs {
  const [shown, setShown] = useState(ALL_CLOSED);
  const [speechNotice, setSpeechNotice] = useState<string | undefined>(undefined);
  const set = useCallback((d: DialogName, on: (was: boolean) => boolean) => setShown((s) => ({ ...s, [d]: on(s[d]) })), []);
  const open = useCallback((d: DialogName) => set(d, () => true), [set]);
  const toggle = useCallback((d: DialogName) => set(d, (was) => !was), [set]);
  const close = useCallback(
    (d: DialogName) => {
      set(d, () => false);
      if (d === "settings") setSpeechNotice(undefined);
    },
    [set],
  );
  const openSettingsWith = useCallback(
    (text: string) => {
      setSpeechNotice(text);
      open("settings");
    },
    [open],
  );
  return useMemo(
    () => ({ shown, speechNotice, open, close, toggle, openSettingsWith }),
    [shown, speechNotice, open, close, toggle, openSettingsWith],
  );
}
