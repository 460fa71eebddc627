import { invoke } from "./ipc";

export const getVersion = () => invoke<string>("plugin:app|version", {});
