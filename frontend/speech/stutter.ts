// Web speech often repeats the last characters of a piece ("そうそう"); cut that echo.

/** Removes a repeated ending of 1 to 3 characters (UTF-16 code units) found again just before it. */
export function dropStutterTail(piece: string): string {
  if (piece.length < 3) return piece;
  for (let t = 3; t >= 1; t--) {
    if (piece.length < t + 2) continue;
    const tail = piece.slice(-t);
    const rest = piece.slice(0, -t);
    const p = rest.lastIndexOf(tail);
    if (p >= 0 && rest.length - p <= 4) return rest;
  }
  return piece;
}
