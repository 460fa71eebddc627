// The quips listen to final statements through one registered step, so the
// pipeline does not depend on the quip module.

/** Called for each meaningful final while quips are on; runs in the background. */
export type QuipStep = (statement: string, earlier: readonly string[], utteranceId: string) => void;

let quipStep: QuipStep | null = null;

export function registerQuipStep(step: QuipStep | null): void {
  quipStep = step;
}

export function currentQuipStep(): QuipStep | null {
  return quipStep;
}
