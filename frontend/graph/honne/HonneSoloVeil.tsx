/** Hides the graph behind a soft veil while only the quips are shown. */
export function HonneSoloVeil() {
  return (
    <div className="tvo-honne-veil" data-testid="honne-solo-veil">
      <div className="tvo-honne-veil-label">HONNE ONLY</div>
    </div>
  );
}
