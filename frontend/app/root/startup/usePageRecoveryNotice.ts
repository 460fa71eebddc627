// The shell loads the page again when the page's process has ended (killed, or out of memory):
// the new page opens the boards from their files and says once what happened; the mark leaves
// the address so a later reload says nothing.
import { useEffect, useRef } from "react";

export const PAGE_RECOVERED_NOTICE =
  "画面の処理が突然終了したため、読み込み直しました。ボードはファイルから開き直しています（直前の 1 秒ほどの変更は失われた可能性があります）。";

/** True when this load is the shell's reload after the page's process ended; removes the mark. */
export function takePageRecoveryMark(location: Pick<Location, "search" | "pathname" | "hash">, history: Pick<History, "state" | "replaceState">): boolean {
  const params = new URLSearchParams(location.search);
  if (params.get("recovered") !== "web-process") return false;
  params.delete("recovered");
  const search = params.toString();
  history.replaceState(history.state, "", location.pathname + (search ? `?${search}` : "") + location.hash);
  return true;
}

/** Shows the notice once start-up has shown what it found. */
export function usePageRecoveryNotice(ready: boolean, setNotice: (text: string) => void): void {
  const recovered = useRef(false);
  // In an effect: the page is also drawn ahead at build time, where there is no address.
  useEffect(() => {
    if (takePageRecoveryMark(window.location, window.history)) recovered.current = true;
  }, []);
  useEffect(() => {
    if (!ready || !recovered.current) return;
    recovered.current = false;
    setNotice(PAGE_RECOVERED_NOTICE);
  }, [ready, setNotice]);
}
