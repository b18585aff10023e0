// The official MCP SDK's client drives zarodownload-mcp over stdio against a running instance.
// Usage: node client_test.mjs <zarodownload-mcp> <address of a slow file> <tools.json to write>
//        <address of a small file> <a folder inside the download folders> <a folder outside them>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import assert from "node:assert/strict";

const [mcpPath, address, toolsOut, smallAddress, insideFolder, outsideFolder] = process.argv.slice(2);

const client = new Client({ name: "zd-test", version: "1.0.0" });
await client.connect(new StdioClientTransport({ command: mcpPath, args: [], env: process.env, stderr: "inherit" }));
assert.deepEqual(client.getServerVersion(), { name: "zarodownload", version: "0.5.2" });
assert.equal(client.getInstructions().length, 482);

const { tools } = await client.listTools();
writeFileSync(toolsOut, JSON.stringify(tools));
const byName = Object.fromEntries(tools.map((t) => [t.name, t]));
assert.deepEqual(Object.keys(byName).sort(),
  ["add_download", "list_downloads", "pause_downloads", "remove_downloads", "resume_downloads", "start_queue"]);
assert.deepEqual(byName.list_downloads.annotations, { readOnlyHint: true, openWorldHint: false });
assert.deepEqual(byName.remove_downloads.annotations, { readOnlyHint: false, destructiveHint: true, idempotentHint: true });
assert.deepEqual(byName.add_download.inputSchema.required, ["url"]);

const call = async (name, args) => {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  return { text: result.content[0].text, isError: result.isError === true };
};
const list = async () => JSON.parse((await call("list_downloads", {})).text);
const until = async (what, test) => {
  const deadline = Date.now() + 20000;
  for (;;) {
    const listed = await list();
    const found = test(listed);
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(listed)}`);
    await new Promise((r) => setTimeout(r, 200));
  }
};

const added = await call("add_download", { url: `  ${address}  ` });
assert.deepEqual(added, { text: `Added ${address} and started it. list_downloads shows its progress.`, isError: false });
const row = await until("the download to run", (l) => l.downloads.find((d) => d.url === address && d.status === "Downloading"));
assert.equal(row.file, "big.bin");

assert.deepEqual(JSON.parse((await call("pause_downloads", { ids: [row.id] })).text), { done: [row.id], skipped: [] });
await until("the pause", (l) => l.downloads.find((d) => d.id === row.id && d.status === "Stopped"));
assert.deepEqual(JSON.parse((await call("resume_downloads", { ids: [row.id] })).text), { done: [row.id], skipped: [] });
await until("the resume", (l) => l.downloads.find((d) => d.id === row.id && d.status === "Downloading"));
// A running download is stopped, then taken off the list with its files.
assert.deepEqual(JSON.parse((await call("remove_downloads", { ids: [row.id], delete_files: true })).text),
  { done: [row.id], skipped: [] });
await until("the removal", (l) => l.matching === 0 && l);

// A folder and a name of its own: the download completes there (the caller checks the file).
assert.deepEqual(await call("add_download", { url: smallAddress, folder: insideFolder, file_name: "renamed.bin" }),
  { text: `Added ${smallAddress} and started it. list_downloads shows its progress.`, isError: false });
const small = await until("the small download to complete",
  (l) => l.downloads.find((d) => d.url === smallAddress && d.status === "Complete"));
assert.equal(small.file, "renamed.bin");
assert.equal(small.path, insideFolder);

// A folder outside the download folders: the instance's refusal comes back as the tool's error.
const outside = await call("add_download", { url: `${smallAddress}?again`, folder: outsideFolder });
assert.equal(outside.isError, true);
assert.ok(outside.text.includes(
  `refused: the folder ${outsideFolder} is no existing folder inside the download folders`), outside.text);
assert.equal((await list()).downloads.some((d) => d.url === `${smallAddress}?again`), false);

assert.deepEqual(await call("start_queue", {}), { text: "Started the main download queue.", isError: false });
assert.equal((await call("add_download", { url: "file:///etc/passwd" })).isError, true);

// Wrong arguments come back as the tool's error, naming the argument, so the model can correct
// them; a tool that does not exist is the protocol's error.
for (const [args, message] of [
  [{ ids: 3 }, "Invalid arguments for pause_downloads: `ids`: invalid type: integer `3`, expected a sequence."],
  [{ ids: [1.5] }, "Invalid arguments for pause_downloads: `ids`: invalid type: floating point `1.5`, expected u64."],
  [{}, "Invalid arguments for pause_downloads: missing field `ids`."],
]) {
  assert.deepEqual(await call("pause_downloads", args), { text: message, isError: true });
}
assert.deepEqual(await call("list_downloads", { limit: "5" }),
  { text: "Invalid arguments for list_downloads: `limit`: invalid type: string \"5\", expected u64.", isError: true });
// An optional argument left out needs no null; older clients' null is still taken for left out.
assert.equal((await call("list_downloads", { status: null, limit: null })).isError, false);
await assert.rejects(client.callTool({ name: "pause_everything", arguments: {} }),
  (e) => e.code === -32602 && e.message.includes("Unknown tool: pause_everything"));
await client.close();

// Closing standard input after the handshake ends the server with status 0.
const child = spawn(mcpPath, [], { stdio: ["pipe", "pipe", "inherit"] });
child.stdin.write(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "initialize",
  params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "t", version: "1" } } }) + "\n");
await new Promise((resolve) => child.stdout.once("data", resolve));
child.stdin.write(JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" }) + "\n");
child.stdin.end();
const code = await new Promise((resolve) => child.on("exit", resolve));
assert.equal(code, 0);
console.log("sdk client: all checks passed");
