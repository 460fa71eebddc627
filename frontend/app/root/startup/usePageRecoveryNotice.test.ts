import { describe, expect, it, vi } from "vitest";
import { takePageRecoveryMark } from "./usePageRecoveryNotice";

describe("takePageRecoveryMark", () => {
  it.each([
    ["?recovered=web-process", true, "/index.html#x"],
    ["?a=1&recovered=web-process", true, "/index.html?a=1#x"],
    ["", false, null],
    ["?recovered=other", false, null],
  ])("%s: recovered %s, address left as %s", (search, recovered, address) => {
    const history = { state: { k: 1 }, replaceState: vi.fn() };
    expect(takePageRecoveryMark({ search, pathname: "/index.html", hash: "#x" }, history)).toBe(recovered);
    if (address === null) expect(history.replaceState).not.toHaveBeenCalled();
    else expect(history.replaceState).toHaveBeenCalledWith({ k: 1 }, "", address);
  });
});
