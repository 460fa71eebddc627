// A fake of the shell's fs, store, credentials and path plugins for Vitest, on the
// fake bridge. Files live in a map (`installFakeShell()`) or on the real disk under a
// folder (`installFakeShell({ diskRoot })`), so the same fs calls the app makes run.
// Command and argument names are those of frontend/platform/{fs,store,credentials,path}.ts.
import { createHash } from "node:crypto";
import * as nodeFs from "node:fs";
import * as nodePath from "node:path";
import { installFakeIpc, type FakeIpc } from "../platform/testing";
import { base64ToBytes, bytesToBase64 } from "../platform/base64";
import { dirname, normalize } from "../platform/path";
import { fakeBoardScan } from "./fakeBoardScan";

export interface FakeEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

/** A minimal file system: absolute POSIX paths, text or bytes. */
export interface FakeFs {
  exists(path: string): boolean;
  isDir(path: string): boolean;
  mkdir(path: string, recursive: boolean): void;
  list(path: string): FakeEntry[];
  read(path: string): Uint8Array;
  write(path: string, bytes: Uint8Array): void;
  remove(path: string, recursive: boolean): void;
  rename(from: string, to: string): void;
}

const enc = new TextEncoder();
const dec = new TextDecoder();

// Every fake path is absolute: a relative one is taken from the root.
const clean = (p: string) => normalize(`/${p}`);

/** Files and folders in memory. */
export class MemoryFs implements FakeFs {
  files = new Map<string, Uint8Array>();
  dirs = new Set<string>(["/"]);

  exists(p: string) {
    p = clean(p);
    return this.files.has(p) || this.dirs.has(p);
  }
  isDir(p: string) {
    return this.dirs.has(clean(p));
  }
  mkdir(p: string, recursive: boolean) {
    p = clean(p);
    if (this.files.has(p)) throw `failed to create directory ${p}: File exists`;
    if (this.dirs.has(p)) {
      if (!recursive) throw `failed to create directory ${p}: File exists`;
      return;
    }
    if (!this.dirs.has(dirname(p))) {
      if (!recursive) throw `failed to create directory ${p}: No such file or directory`;
      this.mkdir(dirname(p), true);
    }
    this.dirs.add(p);
  }
  list(p: string): FakeEntry[] {
    p = clean(p);
    if (!this.dirs.has(p)) throw `failed to read directory ${p}: No such file or directory`;
    const prefix = p === "/" ? "/" : p + "/";
    const out: FakeEntry[] = [];
    for (const d of this.dirs) {
      if (d !== p && d.startsWith(prefix) && !d.slice(prefix.length).includes("/"))
        out.push({ name: d.slice(prefix.length), isDirectory: true, isFile: false, isSymlink: false });
    }
    for (const f of this.files.keys()) {
      if (f.startsWith(prefix) && !f.slice(prefix.length).includes("/"))
        out.push({ name: f.slice(prefix.length), isDirectory: false, isFile: true, isSymlink: false });
    }
    return out.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  }
  read(p: string) {
    p = clean(p);
    const f = this.files.get(p);
    if (!f) throw `failed to open ${p}: No such file or directory`;
    return f;
  }
  write(p: string, bytes: Uint8Array) {
    p = clean(p);
    if (!this.dirs.has(dirname(p))) throw `failed to write ${p}: No such file or directory`;
    if (this.dirs.has(p)) throw `failed to write ${p}: Is a directory`;
    this.files.set(p, bytes);
  }
  remove(p: string, recursive: boolean) {
    p = clean(p);
    if (this.files.delete(p)) return;
    if (!this.dirs.has(p)) throw `failed to remove ${p}: No such file or directory`;
    const prefix = p + "/";
    const inside = [...this.files.keys(), ...this.dirs].some((x) => x.startsWith(prefix));
    if (inside && !recursive) throw `failed to remove ${p}: Directory not empty`;
    for (const f of [...this.files.keys()]) if (f.startsWith(prefix)) this.files.delete(f);
    for (const d of [...this.dirs]) if (d.startsWith(prefix)) this.dirs.delete(d);
    this.dirs.delete(p);
  }
  rename(from: string, to: string) {
    from = clean(from);
    to = clean(to);
    if (!this.dirs.has(dirname(to))) throw `failed to rename ${from}: No such file or directory`;
    const f = this.files.get(from);
    if (f) {
      // Like POSIX rename: an existing target file is replaced.
      this.files.delete(from);
      this.files.set(to, f);
      return;
    }
    if (!this.dirs.has(from)) throw `failed to rename ${from}: No such file or directory`;
    const prefix = from + "/";
    for (const [k, v] of [...this.files]) {
      if (k.startsWith(prefix)) {
        this.files.delete(k);
        this.files.set(to + k.slice(from.length), v);
      }
    }
    for (const d of [...this.dirs]) {
      if (d === from || d.startsWith(prefix)) {
        this.dirs.delete(d);
        this.dirs.add(to + d.slice(from.length));
      }
    }
  }
}

/** Real files: the page's absolute paths are taken below `root` on the disk. */
export class DiskFs implements FakeFs {
  constructor(readonly root: string) {}
  private at(p: string) {
    return nodePath.join(this.root, clean(p));
  }
  private wrap<T>(what: string, p: string, fn: () => T): T {
    try {
      return fn();
    } catch (e) {
      throw `failed to ${what} ${p}: ${(e as Error).message}`;
    }
  }
  exists(p: string) {
    return nodeFs.existsSync(this.at(p));
  }
  isDir(p: string) {
    try {
      return nodeFs.statSync(this.at(p)).isDirectory();
    } catch {
      return false;
    }
  }
  mkdir(p: string, recursive: boolean) {
    this.wrap("create directory", p, () => nodeFs.mkdirSync(this.at(p), { recursive }));
  }
  list(p: string): FakeEntry[] {
    return this.wrap("read directory", p, () =>
      nodeFs.readdirSync(this.at(p), { withFileTypes: true }).map((d) => ({
        name: d.name,
        isDirectory: d.isDirectory(),
        isFile: d.isFile(),
        isSymlink: d.isSymbolicLink(),
      })),
    );
  }
  read(p: string) {
    return this.wrap("open", p, () => new Uint8Array(nodeFs.readFileSync(this.at(p))));
  }
  write(p: string, bytes: Uint8Array) {
    // Atomic like the shell: a temporary file renamed over the target.
    this.wrap("write", p, () => {
      const tmp = this.at(p) + `.tmp-${process.pid}`;
      nodeFs.writeFileSync(tmp, bytes);
      nodeFs.renameSync(tmp, this.at(p));
    });
  }
  remove(p: string, recursive: boolean) {
    this.wrap("remove", p, () => nodeFs.rmSync(this.at(p), { recursive }));
  }
  rename(from: string, to: string) {
    this.wrap("rename", from, () => nodeFs.renameSync(this.at(from), this.at(to)));
  }
}

export interface FakeShell {
  ipc: FakeIpc;
  fs: FakeFs;
  /** Secret Service entries by name. */
  secrets: Map<string, string>;
  /** Absolute application data folder of the fake. */
  appData: string;
  /**
   * Holds the next call of a command whose arguments match until `release` is called;
   * the command then runs against the files as they are at that moment.
   */
  holdNext(command: string, when: (args: Record<string, unknown>) => boolean): { release(): void };
  /** Makes a command fail with `error` while `when` holds for its arguments. */
  failWhen(command: string, when: (args: Record<string, unknown>) => boolean, error?: string): () => void;
  readText(path: string): string;
  writeText(path: string, text: string): void;
  uninstall(): void;
}

export interface FakeShellOptions {
  /** Keep files on the disk under this folder instead of in memory. */
  diskRoot?: string;
  appData?: string;
}

type Args = Record<string, unknown>;
type On = (command: string, fn: (args: Args) => unknown) => void;

const str = (args: Record<string, unknown>, key: string) => {
  const v = args[key];
  if (typeof v !== "string") throw `invalid args \`${key}\``;
  return v;
};
const recursive = (args: Record<string, unknown>) =>
  (args.options as { recursive?: boolean } | undefined)?.recursive === true;

// The shell's stamp is size, modification time and hash; the fake's files change only through
// whole writes, so size and hash tell every change.
const stampOf = (bytes: Uint8Array) => `${bytes.length}:${createHash("sha256").update(bytes).digest("hex")}`;

function isUtf8(bytes: Uint8Array): boolean {
  try {
    new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    return true;
  } catch {
    return false;
  }
}

function stampedRead(fs: FakeFs, path: string) {
  if (!fs.exists(path)) return { text: null, stamp: null };
  const bytes = fs.read(path);
  return { text: dec.decode(bytes), stamp: stampOf(bytes), utf8: isUtf8(bytes) };
}

function guardedWrite(fs: FakeFs, a: Args) {
  const path = str(a, "path");
  if (!fs.exists(dirname(clean(path)))) throw `failed to write file ${path}: No such file or directory`;
  const now = fs.exists(path) ? fs.read(path) : null;
  if (now && stampOf(now) !== a.stamp) return { status: "changed", ...stampedRead(fs, path) };
  if (!now && typeof a.stamp === "string") return { status: "gone", stamp: null };
  if (a.data === null || a.data === undefined) return { status: "same", stamp: now && stampOf(now) };
  const data = enc.encode(str(a, "data"));
  if (now && Buffer.from(now).equals(Buffer.from(data))) return { status: "same", stamp: stampOf(now) };
  if (now && typeof a.copyTo === "string") fs.write(a.copyTo, now);
  fs.write(path, data);
  return { status: "written", stamp: stampOf(data) };
}

/** The fs plugin, the board scan and the path plugin over the fake files. */
function answerFs(on: On, fs: FakeFs, appData: string): void {
  on("plugin:fs|exists", (a) => fs.exists(str(a, "path")));
  on("plugin:fs|mkdir", (a) => (fs.mkdir(str(a, "path"), recursive(a)), null));
  on("plugin:fs|read_dir", (a) => fs.list(str(a, "path")));
  on("plugin:fs|read_text_file", (a) => dec.decode(fs.read(str(a, "path"))));
  on("plugin:fs|read_text_file_stamped", (a) => stampedRead(fs, str(a, "path")));
  on("plugin:fs|write_text_file_unless_changed", (a) => guardedWrite(fs, a));
  on("plugin:fs|read_file", (a) => bytesToBase64(fs.read(str(a, "path"))));
  on("plugin:fs|write_text_file", (a) => (fs.write(str(a, "path"), enc.encode(str(a, "data"))), null));
  on("plugin:fs|write_file", (a) => (fs.write(str(a, "path"), base64ToBytes(str(a, "data"))), null));
  on("plugin:fs|remove", (a) => (fs.remove(str(a, "path"), recursive(a)), null));
  on("plugin:fs|rename", (a) => (fs.rename(str(a, "oldPath"), str(a, "newPath")), null));
  on("scan_board_files", (a) => fakeBoardScan(fs, str(a, "path"), new Set(a.skipNames as string[])));

  on("plugin:path|resolve_directory", (a) => {
    const dir = str(a, "directory");
    if (dir === "appData") return appData;
    if (dir === "home") return "/home/user";
    return `/home/user/${dir}`;
  });
}

/** The store plugin: JSON files under the app data folder, loaded once each. */
function answerStore(on: On, fs: FakeFs, appData: string): void {
  const stores = new Map<number, { file: string; data: Record<string, unknown> }>();
  let nextRid = 1;
  const storeOf = (a: Record<string, unknown>) => {
    const s = stores.get(a.rid as number);
    if (!s) throw `resource id ${String(a.rid)} is invalid`;
    return s;
  };
  on("plugin:store|load", (a) => {
    const file = `${appData}/${str(a, "path")}`;
    for (const [rid, s] of stores) if (s.file === file) return rid;
    let data: Record<string, unknown> = {};
    if (fs.exists(file)) {
      try {
        data = JSON.parse(dec.decode(fs.read(file)));
      } catch {
        throw `failed to parse store file ${file}`;
      }
    }
    const rid = nextRid++;
    stores.set(rid, { file, data });
    return rid;
  });
  on("plugin:store|get", (a) => {
    const s = storeOf(a);
    const key = str(a, "key");
    return key in s.data ? [s.data[key], true] : [null, false];
  });
  on("plugin:store|set", (a) => {
    storeOf(a).data[str(a, "key")] = structuredClone(a.value);
    return null;
  });
  on("plugin:store|delete", (a) => {
    const s = storeOf(a);
    const key = str(a, "key");
    const had = key in s.data;
    delete s.data[key];
    return had;
  });
  on("plugin:store|keys", (a) => Object.keys(storeOf(a).data));
  on("plugin:store|entries", (a) => Object.entries(storeOf(a).data));
  on("plugin:store|save", (a) => {
    const s = storeOf(a);
    fs.write(s.file, enc.encode(JSON.stringify(s.data, null, 2)));
    return null;
  });
}

/** The credentials plugin over a plain map. */
function answerCredentials(on: On, secrets: Map<string, string>): void {
  on("plugin:credentials|get", (a) => secrets.get(str(a, "name")) ?? null);
  on("plugin:credentials|set", (a) => (secrets.set(str(a, "name"), str(a, "value")), null));
  on("plugin:credentials|delete", (a) => (secrets.delete(str(a, "name")), null));
}

/** Installs the fake bridge with the fs, store, credentials and path plugins answering. */
export function installFakeShell(options: FakeShellOptions = {}): FakeShell {
  const ipc = installFakeIpc();
  const fs: FakeFs = options.diskRoot ? new DiskFs(options.diskRoot) : new MemoryFs();
  const appData = options.appData ?? "/home/user/.local/share/com.tessivo.app";
  fs.mkdir(appData, true);
  const secrets = new Map<string, string>();
  const failures: { command: string; when: (a: Record<string, unknown>) => boolean; error: string }[] = [];

  const holds: { command: string; when: (a: Record<string, unknown>) => boolean; gate: Promise<void> }[] = [];

  const on = (command: string, fn: (args: Record<string, unknown>) => unknown) =>
    ipc.on(command, (args) => {
      const run = () => {
        for (const f of failures) if (f.command === command && f.when(args)) throw f.error;
        return fn(args);
      };
      const i = holds.findIndex((h) => h.command === command && h.when(args));
      if (i < 0) return run();
      const [hold] = holds.splice(i, 1);
      return hold.gate.then(run);
    });
  answerFs(on, fs, appData);
  answerStore(on, fs, appData);
  answerCredentials(on, secrets);

  return {
    ipc,
    fs,
    secrets,
    appData,
    holdNext(command, when) {
      let release = () => {};
      const gate = new Promise<void>((resolve) => (release = resolve));
      holds.push({ command, when, gate });
      return { release };
    },
    failWhen(command, when, error = "injected failure") {
      const f = { command, when, error };
      failures.push(f);
      return () => {
        const i = failures.indexOf(f);
        if (i >= 0) failures.splice(i, 1);
      };
    },
    readText: (p) => dec.decode(fs.read(p)),
    writeText(p, text) {
      fs.mkdir(dirname(clean(p)), true);
      fs.write(p, enc.encode(text));
    },
    uninstall: () => ipc.uninstall(),
  };
}
