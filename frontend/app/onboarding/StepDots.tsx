const STEPS = 3;

/** Three numbered circles; passed ones show "✓". */
export function StepDots({ current }: { current: number }) {
  return (
    <div className="tvo-steps" aria-label={`ステップ ${current + 1} / ${STEPS}`}>
      {Array.from({ length: STEPS }, (_, i) => (
        <span key={i} className="tvo-steps-item">
          {i > 0 && <span className={`tvo-steps-line${i <= current ? " on" : ""}`} />}
          <span className={`tvo-steps-dot${i <= current ? " on" : ""}`}>{i < current ? "✓" : i + 1}</span>
        </span>
      ))}
    </div>
  );
}
