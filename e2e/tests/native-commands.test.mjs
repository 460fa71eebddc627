// The speech-model and on-device model commands as the page meets them: their answers, error
// texts and key order, the real tessivo-llm found beside the program, and a long transcription
// that holds the command thread while the window keeps answering.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import os from "node:os";
import { after, before, describe, test } from "node:test";
import { invoke, repoRoot, startTessivo, tessivoBinary } from "../lib/tessivo.mjs";

const buildDir = path.resolve(path.dirname(tessivoBinary), "../..");
const tinyModelTool = path.join(buildDir, "native/tests/whisper/write_tiny_model");
const helperBinary = path.join(path.dirname(tessivoBinary), "tessivo-llm");
// Where the program looks last, in the source tree.
const fallbackModel = path.join(repoRoot, "resources/models/ggml-small.bin");
const installedSomewhere = [fallbackModel, path.join(path.dirname(tessivoBinary), "models/ggml-small.bin")].some(
  (file) => fs.existsSync(file),
);

/** Like invoke, and also the value's keys in the order the page received them. */
function invokeWithKeys(driver, name, args = {}) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__TESSIVO_IPC__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: true, value, keys: Object.keys(value ?? {}) }),
       (error) => done({ ok: false, error }));`,
    name,
    args,
  );
}

describe("native commands", () => {
  let app;
  let driver;
  // An extra model folder, empty until a test writes a model there.
  const modelsDir = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-e2e-models-"));
  before(async () => {
    app = await startTessivo({
      // The helper must be found the way the shipped program finds it, not through the variable.
      env: { TESSIVO_LLM_BIN: undefined, TESSIVO_WHISPER_MODELS_DIR: modelsDir },
    });
    driver = app.driver;
  });
  after(async () => {
    await app?.stop();
    fs.rmSync(modelsDir, { recursive: true, force: true });
  });

  test(
    "the model status with no arguments reports on the small model, not installed",
    { skip: installedSomewhere && "a small model file is installed in the build or source folder" },
    async () => {
      const status = await invokeWithKeys(driver, "get_whisper_model_status");
      assert.deepEqual(status, {
        ok: true,
        value: {
          // With no file anywhere: the user's model folder, where a copied file would be found.
          modelPath: path.join(app.dataDir, "models/ggml-small.bin"),
          exists: false,
          sizeBytes: null,
          loadable: false,
          message: "Whisper small model is not installed yet",
        },
        keys: ["modelPath", "exists", "sizeBytes", "loadable", "message"],
      });
    },
  );

  test("a transcription of no samples is refused before any model is looked for", async () => {
    assert.deepEqual(await invoke(driver, "transcribe_whisper_audio", { samples: [], model: "small" }), {
      ok: false,
      error: "No audio samples provided",
    });
  });

  test(
    "failures the page acts on reach it with their kind beside the unchanged text",
    { skip: !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)` },
    async () => {
      // The reply record through the page's bridge. A number of samples becomes that many quiet
      // samples, sent as bytes as the page sends them.
      const call = (name, args, how = "call") =>
        driver.executeAsyncScript(
          `const done = arguments[arguments.length - 1];
           const args = arguments[1];
           if (typeof args.samples === "number") args.samples = new Float32Array(args.samples).fill(0.01);
           window.__TESSIVO_IPC__[arguments[2]](arguments[0], args).then(done, done);`,
          name,
          args,
          how,
        );
      const medium = path.join(modelsDir, "ggml-medium.bin");
      const missing = path.join(app.dataDir, "models/ggml-medium.bin");
      const cases = [
        ["transcribe_whisper_audio", { samples: [0.1], model: "medium" }, `Whisper model not found: ${missing}`, "model-not-found"],
        ["speech_recognizer_start", { lang: "ja-JP", model: "medium" }, `service-not-allowed: Whisper model not found: ${missing}`, "model-not-found"],
        ["plugin:fs|read_text_file", { path: "/etc/hostname" }, "forbidden path: /etc/hostname", "scope-refused"],
        // A model that never hears a word, written only now.
        ["transcribe_whisper_audio", { samples: 32000, model: "medium" }, "Whisper returned empty transcription", "empty-transcription", medium],
      ];
      for (const [name, args, error, kind, mute] of cases) {
        if (mute) assert.equal(spawnSync(tinyModelTool, [mute, "--mute"], { encoding: "utf8" }).status, 0);
        assert.deepEqual(await call(name, args), { ok: false, error, kind }, name);
      }
      // The plain call still rejects with the text alone; a failure the page only shows has no kind.
      assert.equal(await call("plugin:fs|read_text_file", { path: "/etc/hostname" }, "invoke"), "forbidden path: /etc/hostname");
      assert.deepEqual(await call("transcribe_whisper_audio", { samples: [], model: "small" }), {
        ok: false,
        error: "No audio samples provided",
      });
      fs.rmSync(medium);
    },
  );

  test(
    "damaged model files are damaged in the status, refused by the transcription and the live recognizer, and the program answers after each",
    { skip: !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)` },
    async () => {
      const sound = path.join(modelsDir, "sound.bin");
      assert.equal(spawnSync(tinyModelTool, [sound]).status, 0);
      const whole = fs.readFileSync(sound);
      fs.rmSync(sound);
      // Offsets of the legacy ggml layout: 11 header values after the magic, the mel filters'
      // sizes at 48, the vocabulary's count after 80 x 201 filter values, then its first token.
      const header = (i) => 4 + 4 * i;
      const tokens = 56 + 80 * 201 * 4;
      const patched = (...edits) => {
        const bytes = Buffer.from(whole);
        for (const [offset, value] of edits) bytes.writeInt32LE(value, offset);
        return bytes;
      };
      const cases = {
        "cut at 30 bytes": whole.subarray(0, 30),
        "cut at 100 kB": whole.subarray(0, 100_000),
        "absurd dimensions": patched([header(2), 1 << 20], [header(6), 1 << 20]),
        "negative layer count": patched([header(4), -1]),
        "unknown type": patched([header(10), 99]),
        "huge token length": patched([tokens + 4, 0x7fffffff]),
        "128 mel bands": patched([header(9), 128]),
      };
      const model = path.join(modelsDir, "ggml-base.bin");
      for (const [what, bytes] of Object.entries(cases)) {
        fs.writeFileSync(model, bytes);
        const status = await invoke(driver, "get_whisper_model_status", { model: "base" });
        assert.equal(status.ok, true, what);
        assert.deepEqual([status.value.exists, status.value.loadable, status.value.message], [true, false, "Whisper base model file is damaged"], what);
        const run = await invoke(driver, "transcribe_whisper_audio", { samples: [0.1, 0.2, 0.1], model: "base" });
        assert.equal(run.ok, false, what);
        assert.ok(run.error.startsWith(`Failed to load Whisper model (${fs.realpathSync(model)}): the model file is damaged (`), `${what}: ${run.error}`);
        const live = await invoke(driver, "speech_recognizer_start", { lang: "ja-JP", model: "base" });
        assert.equal(live.ok, false, what);
        assert.match(live.error, /the model file is damaged/, what);
        assert.deepEqual(await invoke(driver, "plugin:app|name"), { ok: true, value: "Tessivo" }, `alive after ${what}`);
      }
      fs.rmSync(model);
    },
  );

  test("the on-device model answers unavailable from the real tessivo-llm", async () => {
    assert.ok(fs.existsSync(helperBinary), `tessivo-llm is built beside Tessivo (${helperBinary})`);
    const answer = await invokeWithKeys(driver, "apple_llm_availability");
    assert.equal(answer.ok, true, answer.error);
    assert.deepEqual(answer.keys, ["available", "reason"]);
    assert.equal(answer.value.available, false);
    assert.match(answer.value.reason, /^unavailable: \S/);
    assert.deepEqual(answer.value, { available: false, reason: "unavailable: deviceNotEligible" });
  });

  test(
    "a long transcription holds only the command thread: the window's own calls keep answering",
    { skip: !fs.existsSync(tinyModelTool) && `no ${tinyModelTool} (build with tests)` },
    async (t) => {
      const model = path.join(modelsDir, "ggml-base.bin");
      const made = spawnSync(tinyModelTool, [model], { encoding: "utf8" });
      assert.equal(made.status, 0, made.stderr);
      const status = await invokeWithKeys(driver, "get_whisper_model_status", { model: "base" });
      assert.deepEqual(status.value, {
        modelPath: model,
        exists: true,
        sizeBytes: fs.statSync(model).size,
        loadable: true,
        message: "Whisper base model is installed",
      });

      // The page sends at most 30 s of audio per call, as a Float32Array. Hooks on the page's
      // prototypes would see any list of numbers or typed array that the bridge serialised.
      const seconds = 30;
      const figures = await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const seconds = arguments[0];
         const ipc = window.__TESSIVO_IPC__;
         const samples = new Float32Array(seconds * 16000);
         for (let i = 0; i < samples.length; i++) samples[i] = 0.3 * Math.sin(i / 7) + 0.1 * (Math.random() - 0.5);
         const serialised = [];
         for (const proto of [Array.prototype, Float32Array.prototype]) {
           Object.defineProperty(proto, "toJSON", { configurable: true, writable: true, value: function () {
             if (this.length > 1000) serialised.push(this.constructor.name + " of " + this.length);
             return this;
           } });
         }
         const pings = [];
         let running = true;
         const ping = async () => {
           while (running) {
             const sent = performance.now();
             await ipc.invoke("plugin:app|version", {});
             pings.push({ ms: performance.now() - sent, at: performance.now() - begun });
             await new Promise((r) => setTimeout(r, 20));
           }
         };
         const begun = performance.now();
         const transcription = ipc.invoke("transcribe_whisper_audio", { samples, model: "base" }).then(
           (segments) => ({ ok: true, segments, ms: performance.now() - begun }),
           (error) => ({ ok: false, error, ms: performance.now() - begun }));
         delete Array.prototype.toJSON;
         delete Float32Array.prototype.toJSON;
         // An application command sent meanwhile waits its turn on the command thread.
         const queued = ipc.invoke("is_engine_installed", {}).then(() => performance.now() - begun);
         const pinging = ping();
         Promise.all([transcription, queued]).then(async ([result, queuedMs]) => {
           running = false;
           await pinging;
           const during = pings.filter((p) => p.at < result.ms);
           done({ result, queuedMs, serialised, pings: during.length, maxPingMs: Math.max(...pings.map((p) => p.ms)) });
         });`,
        seconds,
      );
      // The samples reached the native side as bytes: nothing was turned into JSON numbers.
      assert.deepEqual(figures.serialised, []);
      const { result } = figures;
      assert.equal(result.ok, true, result.error);
      assert.ok(result.segments.length > 0);
      for (const s of result.segments) {
        assert.deepEqual(Object.keys(s), ["t0Ms", "t1Ms", "text"]);
        assert.equal(s.t0Ms % 10, 0);
      }
      // The queued command answered only after the transcription: the thread is held meanwhile.
      assert.ok(figures.queuedMs >= result.ms - 50, JSON.stringify(figures));
      // The window's own calls were answered while the transcription still ran, none of them held
      // for as long as it took (the samples are read off the main thread).
      assert.ok(figures.pings >= 1 && figures.maxPingMs < result.ms, JSON.stringify(figures));
      t.diagnostic(
        `${seconds} s audio: transcription ${result.ms.toFixed(0)} ms (command thread held), ` +
          `queued command answered after ${figures.queuedMs.toFixed(0)} ms; meanwhile ${figures.pings} ` +
          `main-thread plugin calls answered, the slowest in ${figures.maxPingMs.toFixed(0)} ms`,
      );
    },
  );
});
