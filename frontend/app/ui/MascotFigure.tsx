import { Suspense } from "react";
import { optionalView } from "../workspace/modules";

/** A small octopus drawn until the mascot module supplies the real one. */
function PlainTako({ size }: { size: number }) {
  return (
    <svg width={size} height={size * 0.8125} viewBox="0 0 320 260" role="img" aria-label="Tako (idle)">
      <defs>
        <radialGradient id={`tako-${size}`} cx="45%" cy="35%" r="70%">
          <stop offset="0" stopColor="#c4b5ff" />
          <stop offset="1" stopColor="#6c4cff" />
        </radialGradient>
      </defs>
      <g fill={`url(#tako-${size})`}>
        <ellipse cx="160" cy="110" rx="92" ry="82" />
        {[70, 110, 150, 190, 230].map((x, i) => (
          <path key={i} d={`M${x} 160 q ${i % 2 ? 14 : -14} 50 ${i % 2 ? -6 : 6} 78 q 18 -8 22 -40 q 2 -24 -6 -38z`} />
        ))}
      </g>
      <ellipse cx="128" cy="112" rx="12" ry="15" fill="#1d1d1f" />
      <ellipse cx="192" cy="112" rx="12" ry="15" fill="#1d1d1f" />
      <circle cx="132" cy="106" r="4" fill="#fff" />
      <circle cx="196" cy="106" r="4" fill="#fff" />
      <ellipse cx="108" cy="140" rx="14" ry="7" fill="#ff7bb3" opacity="0.5" />
      <ellipse cx="212" cy="140" rx="14" ry="7" fill="#ff7bb3" opacity="0.5" />
      <path d="M148 142 q12 10 24 0" stroke="#1d1d1f" strokeWidth="5" fill="none" strokeLinecap="round" />
    </svg>
  );
}

export function MascotFigure({ size, expression = "idle" }: { size: number; expression?: string }) {
  const Real = optionalView("TakoMascot");
  if (!Real) return <PlainTako size={size} />;
  return (
    <Suspense fallback={<div style={{ width: size, height: size * 0.8125 }} />}>
      <Real expression={expression} size={size} />
    </Suspense>
  );
}
