import { afterEach } from "vitest";
import { setIpcForTesting } from "../platform/ipc";

afterEach(() => {
  setIpcForTesting(null);
  localStorage.clear();
});
