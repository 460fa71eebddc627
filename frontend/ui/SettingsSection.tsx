import type { ReactNode } from "react";

/** The framed block every settings tab is built from. */
export function SettingsSection({ title, hint, children }: { title: string; hint?: ReactNode; children?: ReactNode }) {
  return (
    <section className="tvo-set-section" aria-label={title}>
      <div className="tvo-set-section-title">{title}</div>
      {hint && <div className="tvo-set-section-hint">{hint}</div>}
      {children}
    </section>
  );
}
