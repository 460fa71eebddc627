// A quit while the last save failed: the writes are tried once more, and when they still fail the
// user chooses a folder to save the board into, or quits anyway.
import { useEffect, useRef, useState } from "react";
import { open } from "../../../platform/dialog";
import { onQuitHold } from "../../../platform/quitFlush";
import { saveActiveBoardInto } from "../../workspace/quitCopy";
import type { Workspace } from "../../workspace/workspace";
import { QuitUnsavedDialog } from "./QuitUnsavedDialog";

interface Asking {
  failure: string;
  copyError: string | null;
  busy: boolean;
}

export function useQuitChoice(ws: Pick<Workspace, "saveFailing">, saveFailure: string | null) {
  const [asking, setAsking] = useState<Asking | null>(null);
  const answer = useRef<(() => void) | null>(null);
  const failure = useRef(saveFailure);
  failure.current = saveFailure;

  useEffect(
    () =>
      onQuitHold(() => {
        if (!ws.saveFailing || !failure.current) return null;
        setAsking({ failure: failure.current, copyError: null, busy: false });
        return new Promise<void>((resolve) => (answer.current = resolve));
      }),
    [ws],
  );

  const finish = () => {
    setAsking(null);
    answer.current?.();
    answer.current = null;
  };
  const chooseFolder = async () => {
    const picked = await open({ directory: true, multiple: false, title: "ボードの保存先を選択" }).catch(() => null);
    const folder = Array.isArray(picked) ? picked[0] : picked;
    if (!folder) return;
    setAsking((a) => a && { ...a, busy: true });
    try {
      await saveActiveBoardInto(folder);
      finish();
    } catch (e) {
      const why = e instanceof Error ? e.message : String(e);
      setAsking((a) => a && { ...a, busy: false, copyError: `「${folder}」にも保存できませんでした: ${why}` });
    }
  };

  const dialog = asking ? (
    <QuitUnsavedDialog {...asking} onChooseFolder={() => void chooseFolder()} onQuitAnyway={finish} />
  ) : null;
  return { dialog };
}
