import { bench, describe } from "vitest";
import { meetingLog } from "../text/testing/sentences";
import { buildImportGraph, importLines } from "./textImport";

const LOG = meetingLog(10_000);

describe("text import", () => {
  bench("10,000-line file to a laid-out graph", () => {
    buildImportGraph(importLines(LOG));
  }, { iterations: 3, time: 0 });
});
