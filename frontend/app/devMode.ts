// Development mode is on when the window title contains "Dev"; read once per page load.
import { appWindow } from "../platform/window";

let flag: boolean | undefined;

/** Asks the shell for the window title; any failure counts as off. */
export async function detectDevMode(): Promise<boolean> {
  try {
    const title = await appWindow.title();
    flag = typeof title === "string" && title.includes("Dev");
  } catch {
    flag = false;
  }
  return flag;
}

/** False until detection has finished. */
export function isDev(): boolean {
  return flag === true;
}
