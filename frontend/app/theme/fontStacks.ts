// The theme's font stacks without the faces this machine lacks. WebKit looks each named face up
// for every size and weight of text it draws, found or not, and two misses before the face that
// is there cost about as much as the text's own layout on the first frame.
import { installedFontFamilies } from "../../platform/fontFamilies";

const STACKS = ["--font-ui", "--font-mono"];

/** Splits a font-family list at its commas, leaving quoted names whole. */
function entries(stack: string): string[] {
  const out: string[] = [];
  let current = "";
  let quote: string | null = null;
  for (const ch of stack) {
    if (quote) {
      if (ch === quote) quote = null;
    } else if (ch === '"' || ch === "'") {
      quote = ch;
    } else if (ch === ",") {
      out.push(current.trim());
      current = "";
      continue;
    }
    current += ch;
  }
  out.push(current.trim());
  return out.filter((e) => e.length > 0);
}

/** `stack` without its quoted faces that are not installed; keywords (system-ui, sans-serif)
 *  and unquoted names stay. */
export function withoutMissingFaces(stack: string, installed: ReadonlySet<string>): string {
  return entries(stack)
    .filter((entry) => {
      const quoted = /^(["'])(.*)\1$/.exec(entry);
      return !quoted || installed.has(quoted[2].toLowerCase());
    })
    .join(", ");
}

/** The stack `name` as the page's loaded style sheets set it on :root (the last one wins). The
 *  sheets are taken from their elements: a sheet that has just loaded is not yet listed in
 *  `document.styleSheets` when its load event runs. */
function stackInSheets(doc: Document, name: string): string {
  let stack = "";
  const owners = Array.from(doc.querySelectorAll<HTMLLinkElement | HTMLStyleElement>('link[rel="stylesheet"], style'));
  for (const sheet of owners.map((o) => o.sheet)) {
    if (!sheet) continue;
    let rules: CSSRuleList;
    try {
      rules = sheet.cssRules;
    } catch {
      continue;
    }
    for (const rule of Array.from(rules)) {
      if (rule instanceof CSSStyleRule && rule.selectorText === ":root") stack = rule.style.getPropertyValue(name).trim() || stack;
    }
  }
  return stack;
}

/** Sets the theme's stacks on `root` without the missing faces; nothing outside the shell. The
 *  entry can run before the page's style sheet has loaded (WebKit runs module scripts without
 *  waiting for it): the stacks are then pruned once it has, before it lets any text be drawn. */
export function dropMissingFaces(root: HTMLElement, installed = installedFontFamilies()): void {
  if (!installed) return;
  const doc = root.ownerDocument;
  const prune = () => {
    for (const name of STACKS) {
      const stack = stackInSheets(doc, name);
      const kept = stack && withoutMissingFaces(stack, installed);
      if (kept && kept !== stack) root.style.setProperty(name, kept);
    }
  };
  prune();
  for (const link of Array.from(doc.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]'))) {
    if (!link.sheet) link.addEventListener("load", prune, { once: true });
  }
}
