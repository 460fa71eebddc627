// The recording pipeline as the page composes it: every board kind's sink, the batch
// runner, the board's nodes and the quip step passed in here.
import { createCelestialSink } from "../../../celestial/celestialSink";
import { createGraphSink, graphLiveDisplay } from "../../../graph/graphSink";
import { useGraphStore } from "../../../graph/graphStore";
import { honneQuipStep } from "../../../graph/honne/quipStep";
import { processBatch } from "../../../graph/processBatch";
import { createMinutesSink } from "../../../minutes/minutesSink";
import { activeBoardKind } from "../../../session/boardStore";
import type { BoardSink, BoardSinks, SinkContext } from "../../../session/recording/boardSink";
import { createSpeechPipeline, type PipelineDeps, type SpeechPipeline } from "../../../session/recording/speechPipeline";
import type { PipelineMode } from "../../../session/recording/types";

export type BoardPipelineDeps = Omit<PipelineDeps, "sinks" | "runBatch" | "boardNodes" | "quipStep"> &
  Partial<Pick<PipelineDeps, "runBatch" | "quipStep">>;

/** Each kind's sink, all sharing the board's live node; a graph board in transcript mode keeps minutes-style statements. */
export function boardSinks(ctx: SinkContext, pipelineMode: PipelineMode): BoardSinks {
  const graph: BoardSink = { ...graphLiveDisplay, ...createGraphSink(ctx) };
  const minutes: BoardSink = { ...graphLiveDisplay, ...createMinutesSink(ctx) };
  const celestial: BoardSink = { ...graphLiveDisplay, ...createCelestialSink(ctx) };
  const transcriptGraph: BoardSink = { ...minutes, usesGraph: true, summarises: true, wholeFinals: false };
  return {
    current() {
      const kind = activeBoardKind();
      if (kind === "celestial") return celestial;
      if (kind === "transcript") return minutes;
      return pipelineMode === "transcript" ? transcriptGraph : graph;
    },
  };
}

export function createBoardPipeline({ runBatch = processBatch, quipStep = honneQuipStep, ...deps }: BoardPipelineDeps): SpeechPipeline {
  return createSpeechPipeline({
    ...deps,
    runBatch,
    quipStep,
    boardNodes: () => useGraphStore.getState().nodes,
    sinks: (ctx) => boardSinks(ctx, deps.pipelineMode ?? "incremental"),
  });
}
