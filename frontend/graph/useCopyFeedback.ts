// Copying one entry or the whole log, with the short check mark after each copy.
import { useCallback, useEffect, useRef, useState } from "react";
import { COPY_ALL_FEEDBACK_MS, COPY_FEEDBACK_MS, copyAllText } from "./LogSidebarModel";
import type { LogEntry } from "../model/types";

async function writeClipboard(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard?.writeText) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

export interface CopyFeedback {
  copiedId: string | null;
  copiedAll: boolean;
  onCopy: (entry: LogEntry) => Promise<void>;
  onCopyAll: (entries: readonly LogEntry[]) => Promise<void>;
}

export function useCopyFeedback(): CopyFeedback {
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const [copiedAll, setCopiedAll] = useState(false);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const later = useCallback((fn: () => void, ms: number) => {
    const t = setTimeout(() => {
      timers.current.delete(t);
      fn();
    }, ms);
    timers.current.add(t);
    return t;
  }, []);

  useEffect(() => {
    const pending = timers.current;
    return () => {
      pending.forEach(clearTimeout);
      pending.clear();
    };
  }, []);

  const onCopy = useCallback(
    async (entry: LogEntry) => {
      if (!(await writeClipboard(entry.text))) return;
      setCopiedId(entry.id);
      later(() => setCopiedId((id) => (id === entry.id ? null : id)), COPY_FEEDBACK_MS);
    },
    [later],
  );
  const onCopyAll = async (entries: readonly LogEntry[]) => {
    if (!(await writeClipboard(copyAllText(entries)))) return;
    setCopiedAll(true);
    later(() => setCopiedAll(false), COPY_ALL_FEEDBACK_MS);
  };
  return { copiedId, copiedAll, onCopy, onCopyAll };
}
