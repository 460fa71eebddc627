// scripts/setup-node.sh on a machine whose `node` is too old: it takes Debian's nodejs when the
// archive's candidate serves, else the Node binary and npm from the registry (a fake one on
// loopback, serving tarballs whose integrity a lockfile pins), and stops with its message when
// it cannot. The `node`, `apt-cache` and `apt-get` it finds are fakes on PATH.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

const repo = path.resolve(import.meta.dirname, "../..");
const platform = `linux-${process.arch}`;
const NODE_VERSION = "22.24.0";
const NPM_VERSION = "10.9.11";

function script(file, body) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, `#!/bin/sh\n${body}\n`, { mode: 0o755 });
}

/** A registry tarball (package/...) holding the given executable scripts. */
function tarball(dir, name, files) {
  const root = path.join(dir, `${name}-src`);
  for (const [file, body] of Object.entries(files)) script(path.join(root, "package", file), body);
  const out = path.join(dir, `${name}.tgz`);
  const tar = spawnSync("tar", ["-czf", out, "-C", root, "package"]);
  assert.equal(tar.status, 0, String(tar.stderr));
  return fs.readFileSync(out);
}

const integrity = (buf) => `sha512-${crypto.createHash("sha512").update(buf).digest("base64")}`;

/** A machine: a fake `node` of `pathNode`, an archive whose nodejs candidate is `candidate`. */
async function machine({ pathNode, candidate, badIntegrity = false, registryDown = false }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "setup-node-"));
  const prefix = path.join(dir, "prefix");
  const fakes = path.join(dir, "fakes");
  const aptLog = path.join(dir, "apt.log");
  if (pathNode) script(path.join(fakes, "node"), `echo v${pathNode}`);
  script(path.join(fakes, "apt-cache"), `echo "nodejs:"\necho "  Installed: (none)"\necho "  Candidate: ${candidate}"`);
  // Installing Debian's nodejs puts its node first on PATH.
  const debianNode = candidate.replace(/^\d+:/, "").replace(/[^0-9.].*/, "");
  script(path.join(fakes, "apt-get"), `echo "$*" >> '${aptLog}'\nmkdir -p '${prefix}/bin'\nprintf '#!/bin/sh\\necho v${debianNode}\\n' > '${prefix}/bin/node'\nchmod +x '${prefix}/bin/node'`);

  const nodeTgz = tarball(dir, "node", { "bin/node": `echo v${NODE_VERSION}` });
  const npmTgz = tarball(dir, "npm", { "bin/npm-cli.js": `echo ${NPM_VERSION}`, "bin/npx-cli.js": `echo ${NPM_VERSION}` });
  const lock = path.join(dir, "package-lock.json");
  fs.writeFileSync(
    lock,
    JSON.stringify(
      {
        name: "tessivo-node",
        lockfileVersion: 3,
        packages: {
          [`node_modules/node-${platform}`]: { version: NODE_VERSION, integrity: badIntegrity ? integrity(Buffer.from("other")) : integrity(nodeTgz) },
          "node_modules/npm": { version: NPM_VERSION, integrity: integrity(npmTgz) },
        },
      },
      null,
      2,
    ),
  );

  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    const body = { [`/node-${platform}/-/node-${platform}-${NODE_VERSION}.tgz`]: nodeTgz, [`/npm/-/npm-${NPM_VERSION}.tgz`]: npmTgz }[req.url];
    res.writeHead(body ? 200 : 404).end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  if (registryDown) await new Promise((resolve) => server.close(resolve));

  const run = () =>
    new Promise((resolve) => {
      const child = spawn("bash", [path.join(repo, "scripts/setup-node.sh")], {
        env: {
          PATH: `${prefix}/bin:${fakes}:/usr/bin:/bin`,
          TESSIVO_NODE_PREFIX: prefix,
          TESSIVO_NODE_REGISTRY: `http://127.0.0.1:${port}`,
          TESSIVO_NODE_LOCK: lock,
        },
      });
      let out = "";
      child.stdout.on("data", (d) => (out += d));
      child.stderr.on("data", (d) => (out += d));
      child.on("close", (status) => resolve({ status, out }));
    });
  const nodeOnPath = () => spawnSync("node", ["--version"], { env: { PATH: `${prefix}/bin:${fakes}:/usr/bin:/bin` }, encoding: "utf8" }).stdout.trim();
  const apt = () => (fs.existsSync(aptLog) ? fs.readFileSync(aptLog, "utf8") : "");
  const close = () => {
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { run, nodeOnPath, apt, requests, prefix, close };
}

test("a node of 18 with Debian's 18 only: the registry's Node and npm, checked against the lockfile, come first on PATH", async () => {
  const m = await machine({ pathNode: "18.20.4", candidate: "18.20.4+dfsg-1~deb12u3" });
  try {
    const { status, out } = await m.run();
    assert.equal(status, 0, out);
    assert.match(out, /node 18\.20\.4 on PATH is older than the front end needs \(\^20\.19\.0 \|\| >=22\.12\.0\)/);
    assert.equal(m.nodeOnPath(), `v${NODE_VERSION}`);
    assert.equal(spawnSync(path.join(m.prefix, "bin/npm"), { encoding: "utf8" }).stdout.trim(), NPM_VERSION);
    assert.equal(m.apt(), "", "Debian's 18 is not installed");
    assert.deepEqual(m.requests.sort(), [`/node-${platform}/-/node-${platform}-${NODE_VERSION}.tgz`, `/npm/-/npm-${NPM_VERSION}.tgz`]);
  } finally {
    m.close();
  }
});

test("a node of 18 with a Debian candidate that serves: Debian's nodejs, nothing from the registry", async () => {
  const m = await machine({ pathNode: "18.20.4", candidate: "20.19.2+dfsg-1" });
  try {
    const { status, out } = await m.run();
    assert.equal(status, 0, out);
    assert.match(m.apt(), /install .*nodejs npm/);
    assert.equal(m.nodeOnPath(), "v20.19.2");
    assert.deepEqual(m.requests, []);
  } finally {
    m.close();
  }
});

test("a suitable node on PATH is kept as it is", async () => {
  const m = await machine({ pathNode: "20.19.0", candidate: "18.20.4+dfsg-1~deb12u3" });
  try {
    const { status, out } = await m.run();
    assert.equal(status, 0, out);
    assert.equal(out, "");
    assert.equal(m.apt(), "");
    assert.deepEqual(m.requests, []);
  } finally {
    m.close();
  }
});

test("setup stops with its message when the Node it can get is not the one the lockfile pins, or cannot be fetched", async (t) => {
  const cases = [
    ["a tarball that does not match the lockfile", { badIntegrity: true }, /node-linux-\w+ 22\.24\.0 from http:\/\/127\.0\.0\.1:\d+ does not match the integrity in /],
    ["no registry", { registryDown: true }, /cannot download http:\/\/127\.0\.0\.1:\d+\/node-linux-\w+\/-\/node-linux-\w+-22\.24\.0\.tgz; install Node \(\^20\.19\.0 \|\| >=22\.12\.0\) and run setup again/],
  ];
  for (const [name, options, message] of cases) {
    await t.test(name, async () => {
      const m = await machine({ pathNode: "18.20.4", candidate: "18.20.4+dfsg-1~deb12u3", ...options });
      try {
        const { status, out } = await m.run();
        assert.equal(status, 1, out);
        assert.match(out, message);
        assert.equal(fs.existsSync(path.join(m.prefix, "lib/tessivo-node")), false, "nothing installed");
        assert.equal(m.nodeOnPath(), "v18.20.4");
      } finally {
        m.close();
      }
    });
  }
});
