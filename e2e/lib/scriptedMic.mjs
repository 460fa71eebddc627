// A microphone the test switches between loud noise (taken for speech) and quiet, in place of the
// page's own, for recordings through the real recognizer. Installed before the page opens it.
export const LOUD_QUIET_MICROPHONE = `
  const done = arguments[arguments.length - 1];
  const state = { loud: false, gain: null };
  window.__loud = (on) => {
    state.loud = on;
    if (state.gain) state.gain.gain.value = on ? 1 : 0;
  };
  const openNoise = () => {
    const ctx = new AudioContext({ sampleRate: 16000 });
    const noise = ctx.createBuffer(1, 32000, 16000);
    const samples = noise.getChannelData(0);
    // Syllables of noise with short gaps, as speech has.
    for (let i = 0; i < samples.length; i++) samples[i] = i % 4160 < 3200 ? 0.2 * (Math.random() * 2 - 1) : 0;
    const player = Object.assign(ctx.createBufferSource(), { buffer: noise, loop: true });
    state.gain = ctx.createGain();
    state.gain.gain.value = state.loud ? 1 : 0;
    const out = ctx.createMediaStreamDestination();
    player.connect(state.gain).connect(out);
    player.start();
    void ctx.resume();
    window.__micTime = () => ctx.currentTime;
    return out.stream;
  };
  Object.defineProperty(navigator.mediaDevices, "getUserMedia", { configurable: true, value: async () => openNoise() });
  done(typeof navigator.mediaDevices.getUserMedia);
`;

/** Speech (true) or quiet (false) from now on. */
export const speak = (driver, on) => driver.executeScript(`window.__loud(${on})`);
