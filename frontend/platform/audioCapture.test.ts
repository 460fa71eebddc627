import { describe, expect, it } from "vitest";
import { installFakeAudio } from "../test/fakeAudio";
import { openCapture, type AudioFrame } from "./audioCapture";

describe("openCapture", () => {
  it("hands out 16 kHz frames as copies with their level, the part-filled one when drained, and releases everything on close", async () => {
    const audio = installFakeAudio();
    audio.contextState = "suspended";
    const frames: AudioFrame[] = [];
    const capture = await openCapture(audio.platform, { constraints: { audio: true }, abandoned: () => false, onFrame: (f) => frames.push(f) });
    expect(capture).not.toBeNull();
    const context = audio.contexts[0];
    expect(context.sampleRate).toBe(16000);
    expect(context.resumed).toBe(true);
    audio.frame(0.25);
    audio.frame(0.5);
    expect(frames.map((f) => [f.samples.length, f.level])).toEqual([
      [4096, 0.25],
      [4096, 0.5],
    ]);
    expect(frames[0].samples[0]).toBe(0.25);

    // What the frame still filling holds is handed out when asked, once.
    audio.samples(1500, 0.5);
    expect(frames).toHaveLength(2);
    capture!.drain();
    capture!.drain();
    expect(frames.slice(2).map((f) => [f.samples.length, f.level])).toEqual([[1500, 0.5]]);

    capture!.close();
    audio.frame(0.5);
    expect(frames).toHaveLength(3);
    expect(context.state).toBe("closed");
    expect(audio.streams[0].stopped).toBe(1);
    expect(context.processors[0].disconnected).toBe(true);
  });

  it("leaves nothing open when abandoned after the microphone opened or when the context fails", async () => {
    const audio = installFakeAudio();
    let asked = 0;
    const gone = await openCapture(audio.platform, { constraints: { audio: true }, abandoned: () => ++asked > 0, onFrame: () => undefined });
    expect(gone).toBeNull();
    expect(audio.streams[0].stopped).toBe(1);
    expect(audio.contexts).toHaveLength(0);

    const busy = () => {
      throw new DOMException("busy", "NotReadableError");
    };
    const broken = { ...audio.platform, createAudioContext: busy };
    await expect(openCapture(broken, { constraints: { audio: true }, abandoned: () => false, onFrame: () => undefined })).rejects.toThrow("busy");
    expect(audio.streams[1].stopped).toBe(1);

    const none = { ...audio.platform, getUserMedia: null };
    await expect(openCapture(none, { constraints: { audio: true }, abandoned: () => false, onFrame: () => undefined })).rejects.toMatchObject({ name: "NotFoundError" });
  });
});
