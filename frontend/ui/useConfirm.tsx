import { useCallback, useRef, useState } from "react";
import { ConfirmDialog } from "./ConfirmDialog";

interface Pending {
  message: string;
  resolve: (yes: boolean) => void;
}

/**
 * `askConfirm` shows one confirmation at a time; a new request replaces the
 * pending one, which then resolves to false.
 */
export function useConfirm() {
  const [pending, setPending] = useState<Pending | null>(null);
  const pendingRef = useRef<Pending | null>(null);

  const settle = useCallback((yes: boolean) => {
    const p = pendingRef.current;
    pendingRef.current = null;
    setPending(null);
    p?.resolve(yes);
  }, []);

  const askConfirm = useCallback((message: string) => {
    return new Promise<boolean>((resolve) => {
      pendingRef.current?.resolve(false);
      const next = { message, resolve };
      pendingRef.current = next;
      setPending(next);
    });
  }, []);

  const onConfirm = useCallback(() => settle(true), [settle]);
  const onCancel = useCallback(() => settle(false), [settle]);
  const dialog = pending ? <ConfirmDialog message={pending.message} onConfirm={onConfirm} onCancel={onCancel} /> : null;
  return { askConfirm, dialog };
}
