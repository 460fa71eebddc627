// The microphone side of the native SpeechRecognition: the few audio facilities it uses (so tests
// can stand in for them), the capture they make up, and the frames' wire form.

// The few audio facilities used here, so tests can stand in for them.
export interface Track {
  stop(): void;
}
export interface Stream {
  getTracks(): Track[];
}
export interface Node {
  connect(destination: Node): unknown;
  disconnect(): void;
}
export interface Processor extends Node {
  onaudioprocess: ((event: { inputBuffer: { getChannelData(channel: number): Float32Array } }) => void) | null;
}
export interface Context {
  readonly state: string;
  readonly destination: Node;
  resume(): Promise<void>;
  close(): Promise<void>;
  createMediaStreamSource(stream: Stream): Node;
  createScriptProcessor(bufferSize: number, inputs: number, outputs: number): Processor;
  createGain(): Node & { gain: { value: number } };
}

export interface RecognitionAudio {
  getUserMedia(constraints: MediaStreamConstraints): Promise<Stream>;
  createAudioContext(options: { sampleRate: number }): Context;
}

export function browserAudio(): RecognitionAudio {
  return {
    getUserMedia: (c) => {
      const devices = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
      if (!devices?.getUserMedia) return Promise.reject(new DOMException("no media devices", "NotFoundError"));
      return devices.getUserMedia(c);
    },
    createAudioContext: (options) => new AudioContext(options) as unknown as Context,
  };
}

/** The nodes of one capture, all empty once it is released. */
export interface Capture {
  stream: Stream | null;
  context: Context | null;
  nodes: Node[];
  processor: Processor | null;
}

export const emptyCapture = (): Capture => ({ stream: null, context: null, nodes: [], processor: null });

/** Disconnects the nodes, closes the context and stops the tracks; safe on a capture half made. */
export function releaseCapture(capture: Capture): void {
  if (capture.processor) capture.processor.onaudioprocess = null;
  for (const node of capture.nodes) {
    try {
      node.disconnect();
    } catch {
      // Already disconnected.
    }
  }
  if (capture.context && capture.context.state !== "closed") void capture.context.close().catch(() => undefined);
  for (const track of capture.stream?.getTracks() ?? []) track.stop();
}

const LITTLE_ENDIAN = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

/** Base64 of the samples as little-endian 32-bit floats. */
export function samplesToBase64(samples: Float32Array): string {
  let bytes: Uint8Array;
  if (LITTLE_ENDIAN) {
    bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
  } else {
    const view = new DataView(new ArrayBuffer(samples.length * 4));
    samples.forEach((s, i) => view.setFloat32(i * 4, s, true));
    bytes = new Uint8Array(view.buffer);
  }
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
