// The page side of the command bridge, injected at document start into the main frame only.
// It defines the frozen global window.__TESSIVO_IPC__ and talks to the native side through one
// script message handler with reply. Every message carries this page's token, which the native
// side substitutes for the placeholder below; a frame or script without it is refused.
(() => {
  "use strict";
  const TOKEN = "@TESSIVO_BRIDGE_TOKEN@";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tessivo;
  if (!channel || window.top !== window || window.__TESSIVO_IPC__) return;

  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;

  function toBase64(view) {
    const bytes = new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(s);
  }

  function errorText(e) {
    if (typeof e === "string") return e;
    if (e && typeof e.message === "string") return e.message;
    return String(e);
  }

  function invoke(name, args) {
    if (typeof name !== "string" || name === "") {
      return Promise.reject("command name must be a non-empty string");
    }
    let text;
    try {
      if (args instanceof ArrayBuffer) {
        text = stringify({ token: TOKEN, name, bytes: toBase64(new Uint8Array(args)) });
      } else if (ArrayBuffer.isView(args)) {
        text = stringify({ token: TOKEN, name, bytes: toBase64(args) });
      } else {
        text = stringify({ token: TOKEN, name, args: args === undefined ? {} : args });
      }
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return post(text).then(
      (reply) => {
        const r = parse(reply);
        if (r.ok) return r.value;
        throw r.error;
      },
      (e) => {
        throw errorText(e);
      },
    );
  }

  // event name => Map(id => handler); the native side only learns that someone listens.
  const listeners = new Map();
  let nextId = 1;

  function listen(event, handler) {
    if (typeof handler !== "function") return Promise.reject("event handler must be a function");
    const id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return invoke("plugin:event|listen", { event, handler: id }).then(
      () => id,
      (e) => {
        listeners.get(event)?.delete(id);
        throw e;
      },
    );
  }

  function unlisten(event, id) {
    listeners.get(event)?.delete(id);
    return invoke("plugin:event|unlisten", { event, eventId: id }).then(() => undefined);
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event, payload: payload === undefined ? null : payload }).then(
      () => undefined,
    );
  }

  function dispatch(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of [...set.values()]) {
      try {
        handler(payload);
      } catch (e) {
        console.error(e);
      }
    }
  }

  const ipc = Object.freeze({ invoke, listen, unlisten, emit });
  const fixed = { writable: false, configurable: false, enumerable: false };
  Object.defineProperty(window, "__TESSIVO_IPC__", { value: ipc, ...fixed });
  Object.defineProperty(window, "__TESSIVO_IPC_DISPATCH__", { value: Object.freeze(dispatch), ...fixed });
})();
