import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EntryBurst } from "./EntryBurst";

// Frames run by hand: each call of `frame()` runs the callbacks requested before it.
let queued: FrameRequestCallback[] = [];
let frameTime = 0;
const frame = () =>
  act(() => {
    const run = queued;
    queued = [];
    frameTime += 16;
    for (const f of run) f(frameTime);
  });

/** A burst inside a node element that the flow shows or hides by its inline visibility. */
function mountBurst() {
  const onEnd = vi.fn();
  const node = document.createElement("div");
  node.className = "react-flow__node";
  node.style.visibility = "hidden";
  document.body.append(node);
  const view = render(<EntryBurst trigger="anchor" size="big" onEnd={onEnd} />, { container: node });
  const particles = () => node.querySelectorAll(".tvo-burst-particle").length;
  return { node, onEnd, particles, view };
}

describe("EntryBurst", () => {
  beforeEach(() => {
    queued = [];
    vi.useFakeTimers();
    vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => queued.push(f));
    vi.stubGlobal("cancelAnimationFrame", () => {});
  });
  afterEach(() => {
    cleanup();
    document.body.innerHTML = "";
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it("starts on the frame after the one that first shows its node, and ends 900 ms later", () => {
    const b = mountBurst();
    frame();
    frame();
    expect(b.particles()).toBe(0);
    b.node.style.visibility = "visible";
    frame(); // this frame draws the node alone
    expect(b.particles()).toBe(0);
    frame();
    expect(b.particles()).toBe(5);
    act(() => void vi.advanceTimersByTime(899));
    expect(b.onEnd).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(b.onEnd).toHaveBeenCalledTimes(1);
  });

  it("gives up when its node is never shown, and asks for no further frame", () => {
    const b = mountBurst();
    for (let i = 0; i < 30; i++) frame();
    expect(b.onEnd).toHaveBeenCalledTimes(1);
    expect(queued).toHaveLength(0);
    expect(b.particles()).toBe(0);
  });
});
