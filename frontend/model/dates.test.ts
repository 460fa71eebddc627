import { describe, expect, it } from "vitest";
import { clockTime, dottedDate } from "./dates";

describe("local dates and times", () => {
  it.each([
    [new Date(2026, 11, 14, 23, 59), "2026.12.14", "23:59"],
    [new Date(2026, 0, 5, 0, 5), "2026.01.05", "00:05"],
    [new Date(2027, 8, 30, 9, 7), "2027.09.30", "09:07"],
  ])("%s is written %s and %s", (date, day, time) => {
    expect(dottedDate(date.getTime())).toBe(day);
    expect(clockTime(date.getTime())).toBe(time);
  });
});
