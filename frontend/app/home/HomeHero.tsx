// The empty vault's welcome: Tako, a greeting and one button per board kind.
import type { BoardKind } from "../../model/types";
import { MascotFigure } from "../../ui/MascotFigure";
import type { BoardKindInfo } from "./boardKinds";
import { KindIcon } from "./KindIcon";

export function HomeHero({ hello, kinds, onCreate }: { hello: string; kinds: readonly BoardKindInfo[]; onCreate: (kind: BoardKind) => void }) {
  return (
    <div className="tvo-hero">
      <div className="tvo-hero-mascot">
        <div className="tvo-hero-glow" />
        <MascotFigure size={170} />
      </div>
      <div className="tvo-hero-bubble">{hello}。何を話そうか？</div>
      <div className="tvo-hero-kinds">
        {kinds.map((k) => (
          <button key={k.kind} type="button" className="tvo-hero-kind tvo-glass" onClick={() => onCreate(k.kind)}>
            <span className="tvo-hero-kind-icon" style={{ color: k.colour, background: `color-mix(in srgb, ${k.colour} 14%, transparent)` }}>
              <KindIcon kind={k.kind} size={22} />
            </span>
            <span className="tvo-hero-kind-label">{k.label}</span>
            <span className="tvo-hero-kind-desc">{k.description}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
