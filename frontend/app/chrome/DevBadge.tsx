/** The development-mode frame and label, above everything and ignoring the pointer. */
export function DevBadge() {
  return (
    <>
      <div className="tvo-dev-frame" aria-hidden="true" />
      <div className="tvo-dev-label" aria-hidden="true">
        DEV
      </div>
    </>
  );
}
