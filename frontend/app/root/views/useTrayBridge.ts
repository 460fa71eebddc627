// The tray's side of the page: its title follows the current topic, and its menu
// toggles the mini view and brings the window back.
import { useEffect } from "react";
import { cutText } from "../../../model/textCut";
import { invoke, listen } from "../../../platform/ipc";
import { appWindow } from "../../../platform/window";

/** "📍 " + the first 24 characters of the label, or "" without one. */
export function trayTitleFor(label: string): string {
  if (!label) return "";
  return "📍 " + cutText(label, 24);
}

export function useTrayBridge(topicLabel: string, togglePip: () => void): void {
  useEffect(() => {
    invoke("set_tray_title", { title: trayTitleFor(topicLabel) }).catch(() => {});
  }, [topicLabel]);

  useEffect(() => {
    let alive = true;
    const offs: (() => void)[] = [];
    const add = (p: Promise<() => void>) =>
      p
        .then((off) => {
          if (alive) offs.push(off);
          else off();
        })
        .catch(() => {});
    add(listen("tessivo://toggle-pip", () => togglePip()));
    add(
      listen("tessivo://show-window", () => {
        appWindow
          .show()
          .then(() => appWindow.setFocus())
          .catch(() => {});
      }),
    );
    return () => {
      alive = false;
      for (const off of offs) off();
    };
  }, [togglePip]);
}
