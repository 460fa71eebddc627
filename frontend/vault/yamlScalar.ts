// Front-matter values as YAML scalars that any YAML reader gives back as the same string: plain
// where nothing in them means something to YAML, else double-quoted with escapes. Reading also
// takes the plain values of files written before any value was quoted. Pure.

const RESERVED = /^(?:true|false|yes|no|on|off|y|n|null|~)$/i;

/** Whether `value` reads back as itself when written plain (after "key: "). */
function plainIsSafe(value: string): boolean {
  if (value === "" || value.trim() !== value || RESERVED.test(value)) return false;
  // An ASCII digit or sign in front may read as a number or a date; any ASCII punctuation in
  // front is an indicator, and inside may start a comment, a mapping or an escape.
  if (/^[\x20-\x40\x5b-\x60\x7b-\x7e]/.test(value)) return false;
  if (/[!"#$%&'*,:<>?@[\\\]`{|}]/.test(value)) return false;
  // Control, format and line-separator characters, and white space other than the space.
  // eslint-disable-next-line no-control-regex
  return !/[\u0000-\u001f\u007f-\u009f\u00a0\u2028\u2029\ufeff\p{Cf}]/u.test(value) && !/[^\S ]/.test(value.replace(/\u3000/g, ""));
}

function escapeChar(c: string): string {
  if (c === '"') return '\\"';
  if (c === "\\") return "\\\\";
  if (c === "\t") return "\\t";
  if (c === "\n") return "\\n";
  if (c === "\r") return "\\r";
  return `\\u${c.charCodeAt(0).toString(16).padStart(4, "0")}`;
}

/** `value` as a YAML scalar on one line. */
export function yamlScalar(value: string): string {
  if (plainIsSafe(value)) return value;
  // eslint-disable-next-line no-control-regex
  return `"${value.replace(/["\\\u0000-\u001f\u007f-\u009f\u2028\u2029\ufeff]/g, escapeChar)}"`;
}

const SIMPLE_ESCAPES: Record<string, string> = {
  "0": "\0", a: "\x07", b: "\b", t: "\t", "\t": "\t", n: "\n", v: "\v", f: "\f", r: "\r", e: "\x1b",
  " ": " ", '"': '"', "/": "/", "\\": "\\", N: "\u0085", _: "\u00a0", L: "\u2028", P: "\u2029",
};
const HEX_LENGTH: Record<string, number> = { x: 2, u: 4, U: 8 };

/** The string of a double-quoted scalar that is the whole of `text`, or null. */
function readDoubleQuoted(text: string): string | null {
  let out = "";
  for (let i = 1; i < text.length; i++) {
    const c = text[i];
    if (c === '"') return i === text.length - 1 ? out : null;
    if (c !== "\\") {
      out += c;
      continue;
    }
    const e = text[++i];
    if (e in SIMPLE_ESCAPES) out += SIMPLE_ESCAPES[e];
    else if (e in HEX_LENGTH) {
      const hex = text.slice(i + 1, i + 1 + HEX_LENGTH[e]);
      if (!/^[0-9a-fA-F]+$/.test(hex) || hex.length !== HEX_LENGTH[e]) return null;
      const code = parseInt(hex, 16);
      if (code > 0x10ffff) return null;
      out += String.fromCodePoint(code);
      i += hex.length;
    } else return null;
  }
  return null;
}

/** The string of a single-quoted scalar that is the whole of `text`, or null. */
function readSingleQuoted(text: string): string | null {
  let out = "";
  for (let i = 1; i < text.length; i++) {
    if (text[i] !== "'") out += text[i];
    else if (text[i + 1] === "'") out += text[++i];
    else return i === text.length - 1 ? out : null;
  }
  return null;
}

/** A front-matter value (trimmed): a quoted scalar's string, else the text as it stands. */
export function readYamlScalar(value: string): string {
  const quoted = value.startsWith('"') ? readDoubleQuoted(value) : value.startsWith("'") ? readSingleQuoted(value) : null;
  return quoted ?? value;
}
