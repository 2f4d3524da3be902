// One DOSBox-X run under Node, for the Python harness beside it.
//
// usage: node dosx_run.js DIST WORKDIR
//
// DIST is the emulators package's dist/ folder. WORKDIR holds dosbox.conf
// and a folder host/ whose files (top level only) become the emulator's
// current folder, which the configuration mounts as C:. The run is over
// when DONE.TXT appears there: the configuration's [autoexec] writes it
// last. Every top-level file is then written back into host/.
//
// Exit status: 0 the run ended; 2 the emulator crashed (the report names
// the emulator's own functions, read from the package's symbol table);
// 3 no DONE.TXT within the time limit; 4 bad usage or set-up.
"use strict";

const fs = require("fs");
const path = require("path");

Error.stackTraceLimit = 100;

const TIME_LIMIT_MS = 60000;
const POLL_MS = 20;

function symbolTable(dist) {
  const table = new Map();
  try {
    for (const line of fs.readFileSync(path.join(dist, "wdosbox-x.js.symbols"), "utf8").split("\n")) {
      const colon = line.indexOf(":");
      if (colon > 0) table.set(line.slice(0, colon), line.slice(colon + 1));
    }
  } catch (e) {
    // Without the table the report keeps the bare function numbers.
  }
  return table;
}

// The emulator's stack, one function a line, innermost first.
function crashReport(dist, error) {
  const table = symbolTable(dist);
  const text = String(error && error.stack ? error.stack : error);
  const lines = [String(error && error.message ? error.message : error)];
  for (const match of text.matchAll(/wasm-function\[(\d+)\]/g)) {
    lines.push("    at " + (table.get(match[1]) || "wasm-function[" + match[1] + "]"));
  }
  return lines.join("\n");
}

// A trap in the emulator's code is a crash; any other error is the set-up's.
function failed(dist, error) {
  if (error instanceof WebAssembly.RuntimeError || /wasm-function\[/.test(String(error && error.stack))) {
    process.stderr.write("dosx: the emulator crashed: " + crashReport(dist, error) + "\n");
    process.exit(2);
  }
  process.stderr.write("dosx: " + (error && error.stack ? error.stack : error) + "\n");
  process.exit(4);
}

async function main(dist, workdir) {
  process.on("uncaughtException", (error) => failed(dist, error));
  process.on("unhandledRejection", (error) => failed(dist, error));
  const host = path.join(workdir, "host");
  const conf = fs.readFileSync(path.join(workdir, "dosbox.conf"), "utf8");
  const files = fs.readdirSync(host).map((name) => ({
    path: name,
    contents: new Uint8Array(fs.readFileSync(path.join(host, name))),
  }));
  require(path.join(dist, "emulators.js"));
  const emulators = global.emulators;
  emulators.pathPrefix = dist.endsWith("/") ? dist : dist + "/";
  const log = [];
  const deadline = Date.now() + TIME_LIMIT_MS;
  const ci = await emulators.dosboxXNode([conf, ...files]);
  // The last messages are enough to tell what went wrong.
  const note = (text) => {
    log.push(text);
    if (log.length > 200) log.shift();
  };
  ci.events().onStdout((message) => note(message));
  ci.events().onMessage((kind, ...args) => note(kind + ": " + args.join(" ")));
  for (;;) {
    const tree = await ci.fsTree();
    if ((tree.nodes || []).some((node) => node.name === "DONE.TXT")) break;
    if (Date.now() > deadline) {
      process.stderr.write("dosx: no DONE.TXT after " + TIME_LIMIT_MS / 1000 + " s; the emulator said:\n" +
                           log.join("\n") + "\n");
      process.exit(3);
    }
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
  // Nothing more is to run; the batch idles meanwhile.
  ci.pause();
  for (const node of (await ci.fsTree()).nodes || []) {
    if (node.nodes === null && node.name !== ".jsdos") {
      fs.writeFileSync(path.join(host, node.name), await ci.fsReadFile(node.name));
    }
  }
  fs.writeFileSync(path.join(workdir, "emulator.log"), log.join("\n") + "\n");
  // ci.exit() leaves the emulator's loop running: end the process here.
  process.exit(0);
}

if (process.argv.length !== 4) {
  process.stderr.write("usage: node dosx_run.js DIST WORKDIR\n");
  process.exit(4);
}
const dist = path.resolve(process.argv[2]);
main(dist, path.resolve(process.argv[3])).catch((error) => failed(dist, error));
