// Writes the Debian package's copyright file: the hand-kept paragraphs (Tessivo, the compiled-in
// C++ libraries), one paragraph for every npm package bundled into the front end, read from the
// lockfile and each package's own licence fields, and the texts of the licences they use. Fails
// on a bundled package whose licence has no text here, so a new one cannot slip in unlisted.
// Usage: node copyright.mjs <frontend folder> <output file>
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const [frontend, output] = process.argv.slice(2);
if (!frontend || !output) {
  console.error("usage: node copyright.mjs <frontend folder> <output file>");
  process.exit(2);
}

const head = readFileSync(join(here, "copyright.head"), "utf8").trimEnd();
const licenses = readFileSync(join(here, "copyright.licenses"), "utf8").trimEnd();
const known = new Set([...licenses.matchAll(/^License: (\S+)$/gm)].map((m) => m[1]));

/** The holder named by the first copyright line of the package's licence file, if any. */
function holderOf(folder, manifest) {
  const file = readdirSync(folder).find((name) => /^licen[cs]e/i.test(name));
  if (file) {
    const line = readFileSync(join(folder, file), "utf8")
      .split("\n")
      .map((l) => l.trim())
      .find((l) => /^copyright\b/i.test(l) && !/notice/i.test(l));
    if (line) return line.replace(/^copyright\s*(\(c\)|©)?\s*/i, "").replace(/\s+/g, " ");
  }
  const author = typeof manifest.author === "string" ? manifest.author : manifest.author?.name;
  return author ?? `the ${manifest.name} authors`;
}

const lock = JSON.parse(readFileSync(join(frontend, "package-lock.json"), "utf8"));
const paragraphs = [];
const missing = [];
for (const [path, entry] of Object.entries(lock.packages ?? {})) {
  // Only what the page's bundle carries: the production dependencies, none of the tools.
  if (path === "" || entry.dev || entry.devOptional) continue;
  const folder = join(frontend, path);
  if (!existsSync(join(folder, "package.json"))) continue;
  const manifest = JSON.parse(readFileSync(join(folder, "package.json"), "utf8"));
  const license = typeof manifest.license === "string" ? manifest.license : entry.license;
  if (!license || !known.has(license)) {
    missing.push(`${manifest.name} (${license ?? "no licence field"})`);
    continue;
  }
  paragraphs.push(
    `Files: frontend/${path}/*\nCopyright: ${holderOf(folder, manifest)}\nLicense: ${license}\n` +
      `Comment: ${manifest.name} ${manifest.version}, bundled into the front end.`,
  );
}
if (missing.length > 0) {
  console.error(`copyright: no licence text for ${missing.join(", ")}; add it to copyright.licenses`);
  process.exit(1);
}
writeFileSync(output, `${head}\n\n${paragraphs.join("\n\n")}\n\n${licenses}\n`);
