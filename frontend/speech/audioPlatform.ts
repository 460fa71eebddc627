// The web view's microphone and audio facilities, behind small interfaces so tests can fake them.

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
