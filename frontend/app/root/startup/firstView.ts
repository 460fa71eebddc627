// The empty vault's home view, drawn by the page's entry from markup made when the front end
// was built (./FirstHome), when the shell's hint and local storage already show that start-up
// lands on it: the window paints it before the application's code has loaded. The root then
// takes the drawn elements over (hydrates them) instead of drawing its own.
import { readSetting } from "../../../settings/settingsStore";
import { greeting } from "../../home/relativeTime";
import type { StartupFailure, VaultFolderRead } from "../../workspace/startupReads";
import { getVaultPath, hasLocalStorageBoards } from "../../workspace/vaultPort";
import { holdPresses, pressAgain, type HeldPress } from "./heldPress";

/** The id of the template element that holds the markup in the entry page. */
export const FIRST_HOME_TEMPLATE = "tvo-first-home";
/** Stands for the hour's greeting in the markup. */
export const HELLO_MARK = "\u2063hello\u2063";

/**
 * Whether start-up shows the empty vault's home view: the shell found the first run's dialog
 * finished and the default vault folder (`hint`) empty or not made yet, and that is the folder
 * start-up opens, with no boards of an older version to move into it.
 */
export function hintsEmptyHome(hint: string | null, storedVault: string | null, oldBoards: boolean): boolean {
  return !!hint && (storedVault === null || storedVault === hint) && !oldBoards;
}

/** Whether the start-up reads land on the empty vault's home view with nothing over it (read
 *  once the settings are in). */
export function readsLandOnEmptyHome(folder: VaultFolderRead | StartupFailure): boolean {
  return !!readSetting("tessivo_onboarding_done") && "path" in folder && folder.usable && !folder.failure && folder.scanned.length === 0;
}

/** The markup's elements with the greeting of `hour` put in. */
function firstHomeView(template: HTMLTemplateElement, hour: number): DocumentFragment {
  const view = template.content.cloneNode(true) as DocumentFragment;
  const walker = document.createTreeWalker(view, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.nodeValue?.includes(HELLO_MARK)) n.nodeValue = n.nodeValue.split(HELLO_MARK).join(greeting(hour));
  }
  return view;
}

/** A drawn home view until the root takes it over or replaces it. */
export interface DrawnHome {
  /** Ends the hold on clicks. `replay`: the root took the view over, and the last click held is
   *  made again now that it answers; otherwise that click is returned, for the root's own view. */
  release(replay: boolean): HeldPress | null;
}

/**
 * Draws the empty home view into the empty root when start-up lands on it. Until the root has
 * taken it over, clicks on it are held, not lost.
 */
export function drawFirstHome(root: HTMLElement): DrawnHome | null {
  const template = document.getElementById(FIRST_HOME_TEMPLATE);
  if (root.firstChild || !(template instanceof HTMLTemplateElement)) return null;
  if (!hintsEmptyHome(document.documentElement.dataset.firstHome ?? null, getVaultPath(), hasLocalStorageBoards())) return null;
  root.append(firstHomeView(template, new Date().getHours()));
  const presses = holdPresses(root);
  return {
    release(replay) {
      const held = presses.release();
      if (!replay || !held) return held;
      pressAgain(root, held);
      return null;
    },
  };
}
