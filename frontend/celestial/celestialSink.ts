// The celestial board's side of the recording: interims show as text, each final
// goes to the universe through the frame's commit callback.
import type { BoardSink, SinkContext } from "../session/boardSink";

export function createCelestialSink(ctx: SinkContext): BoardSink {
  return {
    usesGraph: true,
    summarises: false,
    interim: (_id, longest) => ctx.patch({ interimText: longest }),
    commit(id, text, final) {
      if (!final) {
        ctx.patch({ interimText: text });
        return;
      }
      ctx.params().onCelestialCommit?.(id, text);
      ctx.logPlain(id, text);
      ctx.patch({ activeId: id });
    },
  };
}
