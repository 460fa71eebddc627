// The celestial board's side of the recording: each final goes to the universe
// through the frame's commit callback; the board's graph is reset and stopped too.
import { finalsSink, type SinkContext, type StatementSink } from "../session/recording/boardSink";

export function createCelestialSink(ctx: SinkContext): StatementSink {
  return finalsSink(ctx, { usesGraph: true, wholeFinals: false }, (id, text) => {
    ctx.params().onCelestialCommit?.(id, text);
    ctx.logPlain(id, text);
    ctx.patch({ activeId: id });
  });
}
