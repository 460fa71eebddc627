// Bytes as Base64 text, the form the shell's file commands carry them in.
// The engine's own Uint8Array helpers where it has them; btoa and atob over a byte string where it
// does not (older WebKit, and Node under the tests).

type WithToBase64 = Uint8Array & { toBase64?: () => string };
const fromBase64 = (Uint8Array as unknown as { fromBase64?: (text: string) => Uint8Array }).fromBase64;

// String.fromCharCode takes the bytes as arguments: a long array goes in slices of this many.
const SLICE = 0x8000;

export function bytesToBase64(bytes: Uint8Array): string {
  const own = (bytes as WithToBase64).toBase64;
  if (typeof own === "function") return own.call(bytes);
  let s = "";
  for (let i = 0; i < bytes.length; i += SLICE) s += String.fromCharCode(...bytes.subarray(i, i + SLICE));
  return btoa(s);
}

export function base64ToBytes(text: string): Uint8Array {
  if (typeof fromBase64 === "function") return fromBase64(text);
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}
