// One catalog model's download: a check first, then the pull with its progress, cancellable.
import { useEffect, useRef, useState } from "react";
import type { CatalogModel } from "./catalog";
import { isModelInstalled, pullModel, type PullProgress } from "./engine";
import { messageOf } from "./http";

export type CardState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "downloading"; progress: PullProgress }
  | { kind: "done" }
  | { kind: "error"; message: string };

export interface ModelDownload {
  state: CardState;
  start: () => Promise<void>;
  cancel: () => void;
}

export function useModelDownload(model: CatalogModel, alreadyInstalled: boolean, onInstalled?: () => void): ModelDownload {
  const [state, setState] = useState<CardState>(alreadyInstalled ? { kind: "done" } : { kind: "idle" });
  const controllerRef = useRef<AbortController | null>(null);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    if (alreadyInstalled) setState((s) => (s.kind === "idle" ? { kind: "done" } : s));
  }, [alreadyInstalled]);

  const update = (next: CardState) => {
    if (mounted.current) setState(next);
  };

  const start = async () => {
    update({ kind: "checking" });
    if (await isModelInstalled(model.id)) {
      update({ kind: "done" });
      onInstalled?.();
      return;
    }
    const controller = new AbortController();
    controllerRef.current = controller;
    update({ kind: "downloading", progress: { status: "準備中", completed: 0, total: model.sizeBytes, percent: 0 } });
    try {
      await pullModel(model.id, (progress) => {
        if (!controller.signal.aborted) update({ kind: "downloading", progress });
      }, controller.signal);
      if (controller.signal.aborted) return;
      update({ kind: "done" });
      onInstalled?.();
    } catch (e) {
      // A cancelled download goes back to idle without an error.
      if (controller.signal.aborted) return;
      update({ kind: "error", message: messageOf(e) });
    } finally {
      if (controllerRef.current === controller) controllerRef.current = null;
    }
  };

  const cancel = () => {
    controllerRef.current?.abort();
    controllerRef.current = null;
    update({ kind: "idle" });
  };

  return { state, start, cancel };
}
