// Recognition results shaped like the browser's: a list of results, each with one alternative.

export class Alternative {
  constructor(
    readonly transcript: string,
    readonly confidence: number,
  ) {}
}

/** One result with its single alternative, indexable like the browser's. */
export class RecognitionResult {
  readonly length = 1;
  readonly [index: number]: Alternative;
  constructor(
    readonly isFinal: boolean,
    alternative: Alternative,
  ) {
    Object.defineProperty(this, 0, { value: alternative, enumerable: true });
  }
  item(index: number): Alternative | null {
    return index === 0 ? this[0] : null;
  }
}

export class RecognitionResultList {
  readonly length: number;
  readonly [index: number]: RecognitionResult;
  constructor(results: readonly RecognitionResult[]) {
    this.length = results.length;
    results.forEach((r, i) => Object.defineProperty(this, i, { value: r, enumerable: true }));
  }
  item(index: number): RecognitionResult | null {
    return this[index] ?? null;
  }
}
