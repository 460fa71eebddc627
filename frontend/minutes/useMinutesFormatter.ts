// Hosts the live formatter of the board shown: created per board, told when recording starts and stops.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { createMinutesFormatter, type FormatterDeps, type FormatterView, type MinutesEditorCallbacks, type MinutesFormatter } from "./minutesFormatter";

const IDLE_VIEW: FormatterView = { formatterState: "idle", formatterBanner: null, pendingPolish: null };

export function useMinutesFormatter(
  boardId: string,
  isRecording: boolean,
  callbacks: MinutesEditorCallbacks,
  options: Omit<FormatterDeps, "boardId" | "callbacks"> = {},
): FormatterView {
  const callbacksRef = useRef(callbacks);
  callbacksRef.current = callbacks;
  const optionsRef = useRef(options);
  const [formatter, setFormatter] = useState<MinutesFormatter | null>(null);

  useEffect(() => {
    const f = createMinutesFormatter({ ...optionsRef.current, boardId, callbacks: () => callbacksRef.current });
    setFormatter(f);
    return () => f.dispose();
  }, [boardId]);

  useEffect(() => {
    if (!formatter) return;
    if (isRecording) formatter.startRecording();
    else formatter.stopRecording();
  }, [formatter, isRecording]);

  return useSyncExternalStore(
    (l) => (formatter ? formatter.subscribe(l) : () => {}),
    () => (formatter ? formatter.getView() : IDLE_VIEW),
  );
}
