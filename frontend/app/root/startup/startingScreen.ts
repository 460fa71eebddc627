// The start-up screen's markup, shared by the page's entry (which puts it up before the
// application's code has loaded, so the window draws it at once) and the root's component.
export const STARTING_CLASS = "tvo-starting";
export const STARTING_TEXT = "起動中...";

/** Puts the start-up screen into the empty root element; the root's first render replaces it. */
export function drawStartingScreen(root: HTMLElement): void {
  if (root.firstChild) return;
  const screen = document.createElement("div");
  screen.className = STARTING_CLASS;
  const text = document.createElement("span");
  text.textContent = STARTING_TEXT;
  screen.append(text);
  root.append(screen);
}
