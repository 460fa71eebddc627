// The start-up update check: outside development mode, 5 s after the update module has loaded.
// It fails silently; what it finds shows in the settings dialog.
import { useEffect } from "react";

export const UPDATE_CHECK_DELAY_MS = 5000;

/** Runs the check once `due` turns true (development mode known to be off). */
export function useUpdateCheck(due: boolean): void {
  useEffect(() => {
    if (!due) return;
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | null = null;
    void import("../../updater/updater").then(
      (updater) => {
        if (cancelled) return;
        timer = setTimeout(() => void updater.checkOnStartup().catch(() => {}), UPDATE_CHECK_DELAY_MS);
      },
      () => {
        // No update check this run.
      },
    );
    return () => {
      cancelled = true;
      if (timer) clearTimeout(timer);
    };
  }, [due]);
}
