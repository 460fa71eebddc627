// The microphone as 16 kHz frames for the recognizers: the web view's few audio facilities,
// behind small interfaces so tests can stand in for them, and the one capture made of them.
import { rms } from "./audioInput";

export interface TrackLike {
  stop(): void;
}

export interface StreamLike {
  getTracks(): TrackLike[];
}

export interface AudioNodeLike {
  connect(destination: AudioNodeLike): unknown;
  disconnect(): void;
}

export interface FrameEventLike {
  inputBuffer: { getChannelData(channel: number): Float32Array };
}

export interface ProcessorNodeLike extends AudioNodeLike {
  onaudioprocess: ((event: FrameEventLike) => void) | null;
}

export interface GainNodeLike extends AudioNodeLike {
  gain: { value: number };
}

export interface AudioContextLike {
  readonly state: string;
  readonly destination: AudioNodeLike;
  resume(): Promise<void>;
  close(): Promise<void>;
  createMediaStreamSource(stream: StreamLike): AudioNodeLike;
  createScriptProcessor(bufferSize: number, inputs: number, outputs: number): ProcessorNodeLike;
  createGain(): GainNodeLike;
}

export interface AudioPlatform {
  /** Null when the page has no media devices interface. */
  getUserMedia: ((constraints: MediaStreamConstraints) => Promise<StreamLike>) | null;
  createAudioContext(options: { sampleRate: number }): AudioContextLike;
}

/** The page's own facilities. */
export function browserAudio(): AudioPlatform {
  const devices = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
  return {
    getUserMedia: devices?.getUserMedia ? (c) => devices.getUserMedia(c) : null,
    createAudioContext: (options) => new AudioContext(options) as unknown as AudioContextLike,
  };
}

/** The recognizers' sample rate: the audio context resamples the microphone to it. */
export const CAPTURE_SAMPLE_RATE = 16000;
/** Samples per frame: 256 ms, four bridge calls a second at most. */
export const FRAME_SAMPLES = 4096;
/** Samples per audio callback: at most this much (64 ms) is still unheard when the capture ends. */
export const CALLBACK_SAMPLES = 1024;

/** One frame of the microphone: its own copy of the samples and their root-mean-square level. */
export interface AudioFrame {
  samples: Float32Array;
  level: number;
}

export interface CaptureOptions {
  constraints: MediaStreamConstraints;
  onFrame(frame: AudioFrame): void;
  /** Asked after every wait: true when the capture is no longer wanted (it is then released). */
  abandoned(): boolean;
}

export interface Capture {
  /** Hands out the samples of the frame still filling, as a shorter frame. */
  drain(): void;
  /** Stops the frames, disconnects the nodes, closes the context and stops the tracks. */
  close(): void;
}

/** Gathers the audio callbacks' samples into whole frames. */
function frameGatherer(onFrame: (frame: AudioFrame) => void) {
  let frame = new Float32Array(FRAME_SAMPLES);
  let filled = 0;
  const handOut = (samples: Float32Array) => onFrame({ samples, level: rms(samples) });
  return {
    take(input: Float32Array) {
      for (let at = 0; at < input.length; ) {
        const n = Math.min(input.length - at, FRAME_SAMPLES - filled);
        frame.set(input.subarray(at, at + n), filled);
        filled += n;
        at += n;
        if (filled === FRAME_SAMPLES) {
          // Each frame is its own array: the receiver may keep it.
          handOut(frame);
          frame = new Float32Array(FRAME_SAMPLES);
          filled = 0;
        }
      }
    },
    drain() {
      if (filled === 0) return;
      const rest = frame.slice(0, filled);
      filled = 0;
      handOut(rest);
    },
  };
}

interface Parts {
  stream: StreamLike | null;
  context: AudioContextLike | null;
  nodes: AudioNodeLike[];
  processor: ProcessorNodeLike | null;
}

function release(parts: Parts): void {
  if (parts.processor) parts.processor.onaudioprocess = null;
  for (const node of parts.nodes) {
    try {
      node.disconnect();
    } catch {
      // Already disconnected.
    }
  }
  if (parts.context && parts.context.state !== "closed") void parts.context.close().catch(() => undefined);
  for (const track of parts.stream?.getTracks() ?? []) track.stop();
}

/** The error a page without media devices gives, as a browser names a missing microphone. */
export const noMediaDevices = () => new DOMException("no media devices", "NotFoundError");

/**
 * Opens the microphone and hands out its frames until closed. Null when abandoned on the way;
 * rejects with the microphone's or the context's error. Either way nothing is left open.
 */
export async function openCapture(audio: AudioPlatform, options: CaptureOptions): Promise<Capture | null> {
  const parts: Parts = { stream: null, context: null, nodes: [], processor: null };
  const close = () => release(parts);
  const gatherer = frameGatherer(options.onFrame);
  try {
    if (!audio.getUserMedia) throw noMediaDevices();
    parts.stream = await audio.getUserMedia(options.constraints);
    if (options.abandoned()) return (close(), null);
    const context = audio.createAudioContext({ sampleRate: CAPTURE_SAMPLE_RATE });
    parts.context = context;
    if (context.state === "suspended") await context.resume();
    if (options.abandoned()) return (close(), null);
    const source = context.createMediaStreamSource(parts.stream);
    const processor = context.createScriptProcessor(CALLBACK_SAMPLES, 1, 1);
    // The processor only runs while connected to the output; silenced, it plays nothing.
    const gain = context.createGain();
    gain.gain.value = 0;
    parts.nodes = [source, processor, gain];
    parts.processor = processor;
    processor.onaudioprocess = (event) => gatherer.take(event.inputBuffer.getChannelData(0));
    source.connect(processor);
    processor.connect(gain);
    gain.connect(context.destination);
  } catch (e) {
    close();
    throw e;
  }
  return { drain: gatherer.drain, close };
}
