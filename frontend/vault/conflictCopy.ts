// A board file's bytes with another board id in its front matter, every other byte kept (the
// other program's version of a board, kept beside it as a board of its own).

const FRONT_START = "---\n";
const FRONT_END = "\n---\n";

/** The bytes with each `tessivo-id` line of the front matter naming `id`; null when the file has
 *  no front matter or no such line. Bytes are read one to a character, so any encoding survives. */
export function withBoardId(bytes: Uint8Array, id: string): Uint8Array | null {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  if (!text.startsWith(FRONT_START)) return null;
  const end = text.indexOf(FRONT_END, FRONT_START.length);
  if (end < 0) return null;
  let found = false;
  const head = text.slice(0, end).replace(/^([ \t]*tessivo-id[ \t]*:)[^\n]*$/gm, (_line, key: string) => {
    found = true;
    return `${key} ${id}`;
  });
  if (!found) return null;
  const out = head + text.slice(end);
  const result = new Uint8Array(out.length);
  for (let i = 0; i < out.length; i++) result[i] = out.charCodeAt(i);
  return result;
}
