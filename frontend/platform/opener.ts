import { invoke } from "./ipc";

/** Opens a web address (http/https only) or a path inside the granted scope with the desktop's default program. */
export const openUrl = (url: string) => invoke<null>("plugin:shell|open", { path: url });
export const openPath = (path: string) => invoke<null>("plugin:shell|open", { path });
/** Shows a file selected in the file manager, or opens a folder. */
export const revealInFinder = (path: string) => invoke<null>("reveal_in_finder", { path });
