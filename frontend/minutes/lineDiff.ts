// Line diff of the current minutes against a proposal, for the polish proposal.

export type DiffRow = { kind: "same" | "added" | "removed"; text: string };
export type ShownRow = DiffRow | { kind: "skipped"; count: number };

/** Rows by the longest common subsequence of lines; at a change the removed lines come first. */
export function lineDiff(current: string, proposal: string): DiffRow[] {
  const a = current.split("\n");
  const b = proposal.split("\n");
  const n = a.length;
  const m = b.length;
  const w = m + 1;
  // lcs[i * w + j]: common lines of a[0..i) and b[0..j).
  const lcs = new Uint32Array((n + 1) * w);
  for (let i = 1; i <= n; i++) {
    for (let j = 1; j <= m; j++) {
      lcs[i * w + j] = a[i - 1] === b[j - 1] ? lcs[(i - 1) * w + j - 1] + 1 : Math.max(lcs[(i - 1) * w + j], lcs[i * w + j - 1]);
    }
  }
  const rows: DiffRow[] = [];
  let i = n;
  let j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && a[i - 1] === b[j - 1]) {
      rows.push({ kind: "same", text: a[i - 1] });
      i--;
      j--;
    } else if (j > 0 && (i === 0 || lcs[i * w + j - 1] >= lcs[(i - 1) * w + j])) {
      rows.push({ kind: "added", text: b[j - 1] });
      j--;
    } else {
      rows.push({ kind: "removed", text: a[i - 1] });
      i--;
    }
  }
  return rows.reverse();
}

const LONG_RUN = 4;

/** Runs of more than four unchanged rows show their first and last row around a count of the rest. */
export function collapseUnchanged(rows: readonly DiffRow[]): ShownRow[] {
  const out: ShownRow[] = [];
  let k = 0;
  while (k < rows.length) {
    if (rows[k].kind !== "same") {
      out.push(rows[k++]);
      continue;
    }
    let end = k;
    while (end < rows.length && rows[end].kind === "same") end++;
    const run = rows.slice(k, end);
    if (run.length > LONG_RUN) out.push(run[0], { kind: "skipped", count: run.length - 2 }, run[run.length - 1]);
    else out.push(...run);
    k = end;
  }
  return out;
}

export function diffCounts(rows: readonly DiffRow[]): { added: number; removed: number } {
  let added = 0;
  let removed = 0;
  for (const r of rows) {
    if (r.kind === "added") added++;
    else if (r.kind === "removed") removed++;
  }
  return { added, removed };
}
