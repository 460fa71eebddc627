// The recording pipeline with every board kind plugged in.
import { createCelestialSink } from "../../celestial/celestialSink";
import { createGraphSink, type BatchRunner } from "../../graph/graphSink";
import { processBatch } from "../../graph/processBatch";
import { createMinutesSink } from "../../minutes/minutesSink";
import { createSpeechPipeline, type PipelineDeps, type SpeechPipeline } from "../../session/speechPipeline";

export interface BoardPipelineDeps extends Omit<PipelineDeps, "sinks"> {
  /** The graph's batch runner; tests put a recording one in its place. */
  runBatch?: BatchRunner;
}

export function createBoardPipeline({ runBatch = processBatch, ...deps }: BoardPipelineDeps): SpeechPipeline {
  return createSpeechPipeline({
    ...deps,
    sinks: {
      graph: (ctx) => createGraphSink(ctx, runBatch),
      minutes: createMinutesSink,
      celestial: createCelestialSink,
    },
  });
}
