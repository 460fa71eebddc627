// A fake microphone and audio context: frames are pushed by hand, every node call is recorded.
import type { AudioContextLike, AudioNodeLike, AudioPlatform, GainNodeLike, ProcessorNodeLike, StreamLike } from "../platform/audioCapture";

export const FRAME = 4096;

export class FakeNode implements AudioNodeLike {
  connectedTo: AudioNodeLike[] = [];
  disconnected = false;
  connect(destination: AudioNodeLike) {
    this.connectedTo.push(destination);
    return destination;
  }
  disconnect() {
    this.disconnected = true;
  }
}

export class FakeProcessor extends FakeNode implements ProcessorNodeLike {
  onaudioprocess: ProcessorNodeLike["onaudioprocess"] = null;
  constructor(readonly bufferSize: number) {
    super();
  }
}

export class FakeGain extends FakeNode implements GainNodeLike {
  gain = { value: 1 };
}

export class FakeContext implements AudioContextLike {
  state: string;
  destination = new FakeNode();
  processors: FakeProcessor[] = [];
  resumed = false;
  constructor(
    readonly sampleRate: number,
    initialState: string,
  ) {
    this.state = initialState;
  }
  async resume() {
    this.resumed = true;
    this.state = "running";
  }
  async close() {
    this.state = "closed";
  }
  createMediaStreamSource(_stream: StreamLike) {
    return new FakeNode();
  }
  createScriptProcessor(bufferSize: number) {
    const p = new FakeProcessor(bufferSize);
    this.processors.push(p);
    return p;
  }
  createGain() {
    return new FakeGain();
  }
}

export class FakeStream implements StreamLike {
  stopped = 0;
  private tracks = [{ stop: () => void this.stopped++ }];
  getTracks() {
    return this.tracks;
  }
}

export interface FakeAudio {
  platform: AudioPlatform;
  contexts: FakeContext[];
  streams: FakeStream[];
  constraints: MediaStreamConstraints[];
  /** Makes the next microphone request fail with this error. */
  failNextMic(error: unknown): void;
  contextState: string;
  /** Delivers one frame of constant amplitude (its level is that amplitude) to the live processor, in its callbacks' size. */
  frame(amplitude: number): void;
  /** Delivers `count` samples of constant amplitude in one callback. */
  samples(count: number, amplitude: number): void;
  /** The processor that receives frames now, if any. */
  live(): FakeProcessor | null;
}

export function installFakeAudio(): FakeAudio {
  let micError: unknown = null;
  const audio: FakeAudio = {
    contexts: [],
    streams: [],
    constraints: [],
    contextState: "running",
    failNextMic(error) {
      micError = error;
    },
    platform: {
      getUserMedia: async (constraints) => {
        audio.constraints.push(constraints);
        if (micError) {
          const e = micError;
          micError = null;
          throw e;
        }
        const s = new FakeStream();
        audio.streams.push(s);
        return s;
      },
      createAudioContext: (options) => {
        const c = new FakeContext(options.sampleRate, audio.contextState);
        audio.contexts.push(c);
        return c;
      },
    },
    live() {
      for (const c of [...audio.contexts].reverse()) {
        const p = c.processors.find((x) => x.onaudioprocess);
        if (p) return p;
      }
      return null;
    },
    frame(amplitude) {
      const step = audio.live()?.bufferSize ?? FRAME;
      for (let at = 0; at < FRAME; at += step) audio.samples(Math.min(step, FRAME - at), amplitude);
    },
    samples(count, amplitude) {
      // The engine reuses its buffer: later callbacks overwrite what an earlier one held.
      const samples = new Float32Array(count).fill(amplitude);
      audio.live()?.onaudioprocess?.({ inputBuffer: { getChannelData: () => samples } });
      samples.fill(-1);
    },
  };
  return audio;
}
