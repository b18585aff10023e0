// The published input schemas compile under Ajv's strict draft 2020-12 mode (which refuses formats
// and keywords the standard does not define) and accept or refuse sample arguments.
// Usage: node validate_schemas.mjs <tools.json: [{"name": ..., "inputSchema": {...}}, ...]>
import Ajv2020 from "ajv/dist/2020.js";
import { readFileSync } from "node:fs";

const tools = Object.fromEntries(JSON.parse(readFileSync(process.argv[2], "utf8")).map((t) => [t.name, t]));
const ajv = new Ajv2020({ strict: true, allErrors: true });
const validators = {};
for (const [name, tool] of Object.entries(tools)) {
  try {
    validators[name] = ajv.compile(tool.inputSchema);
  } catch (e) {
    console.error(`${name}: ${e.message}`);
    process.exit(1);
  }
}

const samples = [
  ["list_downloads", {}, true],
  ["list_downloads", { status: "Queued", limit: 5 }, true],
  ["list_downloads", { limit: "5" }, false],
  ["list_downloads", { limit: -1 }, false],
  ["list_downloads", { limit: 1.5 }, false],
  ["add_download", { url: "https://example.com/a.zip", later: true }, true],
  ["add_download", { folder: "/tmp" }, false],
  ["add_download", { url: "x", later: null }, false],
  ["pause_downloads", { ids: [1, 2] }, true],
  ["pause_downloads", { ids: 3 }, false],
  ["resume_downloads", { ids: [-1] }, false],
  ["remove_downloads", { ids: [1], delete_files: true }, true],
  ["start_queue", {}, true],
];
for (const [name, args, ok] of samples) {
  const valid = validators[name](args);
  if (valid !== ok) {
    console.error(`${name} ${JSON.stringify(args)}: valid=${valid}, expected ${ok}`);
    process.exit(1);
  }
}
console.log("schemas: all checks passed");
