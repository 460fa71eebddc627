// A scriptable HTTP server on 127.0.0.1 for the model-client tests (Node only).
// Routes answer with JSON, late, with a status, by closing the connection, or
// with a stream of NDJSON lines; every request is recorded with its body.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface RecordedRequest {
  method: string;
  /** The address as requested, query included. */
  url: string;
  path: string;
  headers: IncomingMessage["headers"];
  body: string;
  json: unknown;
  at: number;
}

export type Reply =
  | { kind: "json"; status?: number; body: unknown; delayMs?: number }
  | { kind: "text"; status: number; body: string; delayMs?: number }
  | { kind: "close" }
  | { kind: "hang" }
  | { kind: "stream"; status?: number; chunks: string[]; intervalMs?: number };

export type Route = (req: RecordedRequest) => Reply;

export interface FakeServer {
  url: string;
  requests: RecordedRequest[];
  /** Routes by "METHOD /path"; the path is matched without its query. */
  route(key: string, handler: Route | Reply): void;
  /** Answers in turn, the last one repeating. */
  sequence(key: string, replies: Reply[]): void;
  close(): Promise<void>;
}

/**
 * Origins a stock Ollama admits: http and https on localhost, 127.0.0.1 and 0.0.0.0
 * at any port, app://, file:// and a few editor schemes. Others get 403.
 */
export function ollamaAllowsOrigin(origin: string): boolean {
  return (
    /^https?:\/\/(localhost|127\.0\.0\.1|0\.0\.0\.0)(:\d+)?$/.test(origin) ||
    /^(app|file|tauri|vscode-webview|vscode-file):\/\//.test(origin)
  );
}

export interface FakeServerOptions {
  /** Refuse foreign origins with 403 and answer preflights, as a stock Ollama does. */
  ollamaOriginCheck?: boolean;
  /** A fixed port (for example 11434 for an end-to-end run); 0 or absent picks a free one. */
  port?: number;
}

type Later = (ms: number, fn: () => void) => void;

/** Writes one reply, after its delay, or streamed line by line at its interval. */
function writeReply(res: ServerResponse, reply: Reply, later: Later): void {
  switch (reply.kind) {
    case "json":
      later(reply.delayMs ?? 0, () => {
        res.writeHead(reply.status ?? 200, { "Content-Type": "application/json" }).end(JSON.stringify(reply.body));
      });
      return;
    case "text":
      later(reply.delayMs ?? 0, () => res.writeHead(reply.status, { "Content-Type": "text/plain" }).end(reply.body));
      return;
    case "close":
      res.socket?.destroy();
      return;
    case "hang":
      return;
    case "stream": {
      res.writeHead(reply.status ?? 200, { "Content-Type": "application/x-ndjson" });
      const chunks = [...reply.chunks];
      const next = () => {
        const chunk = chunks.shift();
        if (chunk === undefined) {
          res.end();
          return;
        }
        res.write(chunk);
        later(reply.intervalMs ?? 0, next);
      };
      next();
      return;
    }
  }
}

export async function startFakeServer(options: FakeServerOptions = {}): Promise<FakeServer> {
  const routes = new Map<string, Route | Reply>();
  const requests: RecordedRequest[] = [];
  const sockets = new Set<import("node:net").Socket>();
  const timers = new Set<ReturnType<typeof setTimeout>>();
  // No delay answers on the next real turn; a delay follows the test's clock, fake or real.
  const later = (ms: number, fn: () => void) => {
    if (ms <= 0) {
      setImmediate(fn);
      return;
    }
    const t = setTimeout(() => {
      timers.delete(t);
      fn();
    }, ms);
    timers.add(t);
  };

  const handle = (req: IncomingMessage, res: ServerResponse, body: string) => {
    const path = (req.url ?? "/").split("?")[0];
    let json: unknown;
    try {
      json = body ? JSON.parse(body) : undefined;
    } catch {
      // not JSON: the raw body is recorded
    }
    const rec: RecordedRequest = { method: req.method ?? "GET", url: req.url ?? "/", path, headers: req.headers, body, json, at: Date.now() };
    const origin = req.headers.origin;
    if (options.ollamaOriginCheck && typeof origin === "string" && !ollamaAllowsOrigin(origin)) {
      res.writeHead(403).end();
      return;
    }
    if (options.ollamaOriginCheck && typeof origin === "string") {
      res.setHeader("Access-Control-Allow-Origin", origin);
    }
    if (rec.method === "OPTIONS") {
      res.writeHead(204, { "Access-Control-Allow-Headers": "*", "Access-Control-Allow-Methods": "GET, POST, OPTIONS" }).end();
      return;
    }
    requests.push(rec);
    const entry = routes.get(`${rec.method} ${path}`);
    const reply: Reply = entry === undefined ? { kind: "text", status: 404, body: "404 page not found" } : typeof entry === "function" ? entry(rec) : entry;
    writeReply(res, reply, later);
  };

  const server: Server = createServer((req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (c: string) => (body += c));
    req.on("end", () => handle(req, res, body));
  });
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port ?? 0, "127.0.0.1", () => resolve());
  });
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    route: (key, handler) => routes.set(key, handler),
    sequence: (key, replies) => {
      let i = 0;
      routes.set(key, () => replies[Math.min(i++, replies.length - 1)]);
    },
    close: async () => {
      for (const t of timers) clearTimeout(t);
      for (const s of sockets) s.destroy();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}

/** A loopback address on which nothing listens. */
export async function deadAddress(): Promise<string> {
  const server = createServer();
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  await new Promise<void>((resolve) => server.close(() => resolve()));
  return `http://127.0.0.1:${port}`;
}
