import { invoke } from "./ipc";

export const exit = (code = 0) => invoke<null>("plugin:process|exit", { code });
export const relaunch = () => invoke<null>("plugin:process|restart", {});
