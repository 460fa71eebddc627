import { expect, it } from "vitest";
import { sliceFromUnit } from "./cut";

it("starts after a surrogate pair rather than inside it", () => {
  expect(sliceFromUnit("a😀b", 2)).toBe("b");
  expect(sliceFromUnit("a😀b", 1)).toBe("😀b");
  expect(sliceFromUnit("ab", -3)).toBe("ab");
});
