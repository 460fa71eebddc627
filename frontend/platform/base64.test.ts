import { describe, expect, it } from "vitest";
import { base64ToBytes, bytesToBase64 } from "./base64";

describe("Base64 of file bytes", () => {
  const every = Uint8Array.from({ length: 256 }, (_, i) => i);
  // Longer than one slice of the byte string, and not a multiple of three.
  const long = Uint8Array.from({ length: 0x8000 * 2 + 7 }, (_, i) => (i * 131) % 256);
  it.each([
    ["no bytes", new Uint8Array(0)],
    ["every byte value", every],
    ["a file longer than one slice", long],
    ["a view into a larger buffer", new Uint8Array(every.buffer, 10, 20)],
  ])("%s round-trips and reads as other Base64 tools write it", (_name, bytes) => {
    const text = bytesToBase64(bytes);
    expect(text).toBe(Buffer.from(bytes).toString("base64"));
    expect(base64ToBytes(text)).toEqual(bytes);
  });
});
