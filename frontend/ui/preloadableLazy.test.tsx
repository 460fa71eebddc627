import { act, cleanup, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { preloadableLazy } from "./preloadableLazy";

afterEach(cleanup);

const view = () => Promise.resolve({ default: () => <p>loaded</p> });

describe("preloadableLazy", () => {
  it("draws a preloaded component in its first render, without the fallback", async () => {
    const load = vi.fn(view);
    const Part = preloadableLazy(load);
    await Part.preload();
    await Part.preload();
    render(
      <Suspense fallback={<p>waiting</p>}>
        <Part />
      </Suspense>,
    );
    expect(screen.getByText("loaded")).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("loads on first render when nobody preloaded it, showing the fallback meanwhile", async () => {
    const Part = preloadableLazy(view);
    render(
      <Suspense fallback={<p>waiting</p>}>
        <Part />
      </Suspense>,
    );
    expect(screen.getByText("waiting")).toBeTruthy();
    await act(async () => {});
    expect(screen.getByText("loaded")).toBeTruthy();
  });
});
