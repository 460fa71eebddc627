import { cleanup, fireEvent, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { COVERED_CLASS, useModalLayer } from "./useModalLayer";

afterEach(cleanup);

function Modal({ name, rank = 0, buttons = ["a", "b", "c"] }: { name: string; rank?: number; buttons?: string[] }) {
  const layer = useRef<HTMLDivElement>(null);
  useModalLayer(layer, rank);
  return (
    <div ref={layer} data-testid={name}>
      <div role="dialog" tabIndex={-1}>
        {buttons.map((b) => (
          <button key={b} type="button">
            {`${name}-${b}`}
          </button>
        ))}
      </div>
    </div>
  );
}

function Page({ open }: { open: { name: string; rank?: number }[] }) {
  return (
    <>
      <button type="button">opener</button>
      {open.map((m) => (
        <Modal key={m.name} {...m} />
      ))}
    </>
  );
}

const focused = () => (document.activeElement as HTMLElement | null)?.textContent ?? null;
const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Tab", code: "Tab", shiftKey });
// Shift+Tab as WebKitGTK delivers it, from a real keyboard as from WebDriver.
const gtkShiftTab = () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Unidentified", code: "Tab", shiftKey: true });

describe("modal layers", () => {
  it("take the keyboard on opening, keep Tab inside both ways, and give focus back on closing", () => {
    const view = render(<Page open={[]} />);
    view.getByText("opener").focus();
    view.rerender(<Page open={[{ name: "settings" }]} />);
    expect(focused()).toBe("settings-a");
    view.getByText("settings-c").focus();
    tab();
    expect(focused()).toBe("settings-a");
    tab(true);
    expect(focused()).toBe("settings-c");
    view.getByText("settings-a").focus();
    gtkShiftTab();
    expect(focused()).toBe("settings-c");
    // Focus that left the dialog (a click behind it, say) comes back with the next Tab.
    view.getByText("opener").focus();
    tab();
    expect(focused()).toBe("settings-a");
    view.getByText("opener").focus();
    view.getByText("settings-b").focus();
    view.rerender(<Page open={[]} />);
    expect(focused()).toBe("opener");
  });

  it("show one at a time: the latest on top, a higher rank above whatever opened later, the one below back when the top closes", () => {
    const view = render(<Page open={[{ name: "settings" }]} />);
    const covered = (name: string) => view.getByTestId(name).classList.contains(COVERED_CLASS);
    view.rerender(<Page open={[{ name: "settings" }, { name: "confirm" }]} />);
    expect([covered("settings"), covered("confirm")]).toEqual([true, false]);
    expect(focused()).toBe("confirm-a");
    // Tab belongs to the top layer alone.
    view.getByText("confirm-c").focus();
    tab();
    expect(focused()).toBe("confirm-a");
    view.rerender(<Page open={[{ name: "settings" }]} />);
    expect(covered("settings")).toBe(false);
    expect(focused()).toBe("settings-a");

    view.rerender(<Page open={[]} />);
    view.rerender(<Page open={[{ name: "wizard", rank: 1 }]} />);
    view.rerender(<Page open={[{ name: "wizard", rank: 1 }, { name: "settings" }]} />);
    expect([covered("wizard"), covered("settings")]).toEqual([false, true]);
    expect(focused()).toBe("wizard-a");
  });

  it("cycle through every kind of stop in document order both ways, a disclosure's summary and the dialog itself included", () => {
    function Mixed() {
      const layer = useRef<HTMLDivElement>(null);
      useModalLayer(layer);
      return (
        <div ref={layer}>
          <div role="dialog" tabIndex={-1} data-testid="dialog">
            <button type="button">first</button>
            <details>
              <summary>reason</summary>
              <span>why</span>
            </details>
            <a href="https://example.invalid/">link</a>
            <input aria-label="field" />
            <button type="button" disabled>
              off
            </button>
            <button type="button">last</button>
          </div>
        </div>
      );
    }
    const view = render(<Mixed />);
    const name = () => {
      const el = document.activeElement as HTMLElement;
      return el.getAttribute("aria-label") ?? el.textContent;
    };
    const forward = [name()];
    for (let i = 0; i < 5; i++) {
      tab();
      forward.push(name());
    }
    expect(forward).toEqual(["first", "reason", "link", "field", "last", "first"]);
    const back = [name()];
    for (let i = 0; i < 5; i++) {
      gtkShiftTab();
      back.push(name());
    }
    expect(back).toEqual(["first", "last", "field", "link", "reason", "first"]);
    // From the dialog itself (a click on its empty part) Tab goes on from where that lies.
    view.getByTestId("dialog").focus();
    tab();
    expect(name()).toBe("first");
  });

  it("give Escape to the top layer alone", () => {
    const closed: string[] = [];
    function Closable({ name }: { name: string }) {
      const layer = useRef<HTMLDivElement>(null);
      useModalLayer(layer, 0, () => closed.push(name));
      return (
        <div ref={layer}>
          <button type="button">{name}</button>
        </div>
      );
    }
    const view = render(<Closable name="settings" />);
    view.rerender(
      <>
        <Closable name="settings" />
        <Closable name="shortcuts" />
      </>,
    );
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(closed).toEqual(["shortcuts"]);
  });
});
