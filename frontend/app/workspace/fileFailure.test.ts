import { describe, expect, it } from "vitest";
import { fileFailureText } from "./fileFailure";

describe("a failed file operation in Japanese", () => {
  it.each([
    ["failed to write file /v/定例.md: No space left on device (os error 28)", /空き容量が足りません/],
    ["failed to write file /v/定例.md: Read-only file system (os error 30)", /読み取り専用/],
    ["failed to read file : Permission denied (os error 13)", /書き込む権限がありません/],
    ["failed to write file /v/定例.md: No such file or directory (os error 2)", /フォルダが見つかりません/],
    ["failed to read dir /v: Not a directory (os error 20)", /フォルダとして使えません/],
    ["something else", /保存先のフォルダを確かめるか/],
  ])("%s", (native, cause) => {
    const [said, system] = fileFailureText("「定例.md」を保存", native).split("\n");
    expect(said).toMatch(/^「定例\.md」を保存できませんでした。/);
    expect(said).toMatch(cause);
    // The system's own text stays, whole, below.
    expect(system).toBe(native);
  });
});
