import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Speaker } from "../../model/types";

vi.mock("./ModelDownloadView", () => ({ default: () => null }));
import SpeechTab from "./SpeechTab";

afterEach(cleanup);

function Editor({ initial }: { initial: Speaker[] }) {
  const [speakers, setSpeakers] = useState(initial);
  return (
    <SpeechTab
      dev
      stt={{ engine: "webspeech", model: "small" }}
      onStt={() => {}}
      mics={[]}
      speakers={speakers}
      onSpeakers={setSpeakers}
    />
  );
}

const three: Speaker[] = [
  { id: "s0", label: "Speaker 1" },
  { id: "s1", label: "Speaker 2" },
  { id: "s2", label: "Speaker 3" },
];
const rows = () => screen.getAllByRole("textbox").map((el) => (el as HTMLInputElement).value);

describe("speaker editor", () => {
  // Removed row, then adds up to five: the labels of the rows, each of a unique id.
  it.each([
    ["first", 0, ["Speaker 2", "Speaker 3", "Speaker 1", "Speaker 4", "Speaker 5"]],
    ["middle", 1, ["Speaker 1", "Speaker 3", "Speaker 2", "Speaker 4", "Speaker 5"]],
    ["last", 2, ["Speaker 1", "Speaker 2", "Speaker 3", "Speaker 4", "Speaker 5"]],
  ])("after removing the %s speaker, new ones take free ids and renaming one row changes only it", (_, removed, labels) => {
    render(<Editor initial={three} />);
    fireEvent.click(screen.getAllByTitle("話者を削除")[removed]);
    const add = () => fireEvent.click(screen.getByText("+ 話者を追加"));
    add();
    add();
    add();
    expect(rows()).toEqual(labels);
    expect(screen.queryByText("+ 話者を追加")).toBeNull();

    // Labels are unique here exactly when ids are, so typing tells the rows apart.
    const inputs = screen.getAllByRole("textbox");
    fireEvent.change(inputs[2], { target: { value: "田中" } });
    expect(rows()).toEqual(labels.map((l, i) => (i === 2 ? "田中" : l)));
  });
});
