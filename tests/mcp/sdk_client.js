// An MCP client made with the official SDK: connects to the endpoint over the
// Streamable HTTP transport with the bearer token and runs the steps given
// as JSON in the third argument. Prints one JSON line with what it saw,
// including every HTTP exchange the transport made.
'use strict';
const path = require('path');
const { createRequire } = require('module');

const [, , modules, url, token, stepsJson] = process.argv;
const load = createRequire(path.join(modules, '..', 'package.json'));
const { Client } = load('@modelcontextprotocol/sdk/client/index.js');
const { StreamableHTTPClientTransport } = load('@modelcontextprotocol/sdk/client/streamableHttp.js');
const { StdioClientTransport } = load('@modelcontextprotocol/sdk/client/stdio.js');

async function main() {
  const exchanges = [];
  const watched = async (input, init) => {
    const response = await fetch(input, init);
    let kind = null;
    try {
      const body = init && typeof init.body === 'string' ? JSON.parse(init.body) : null;
      kind = body && !Array.isArray(body) ? body.method : null;
    } catch (e) {
      kind = null;
    }
    exchanges.push({ method: (init && init.method) || 'GET', status: response.status, rpc: kind });
    return response;
  };
  // "stdio" starts the program named in place of the token with "--mcp".
  const transport = url === 'stdio'
    ? new StdioClientTransport({ command: token, args: ['--mcp'], env: { ...process.env }, stderr: 'inherit' })
    : new StreamableHTTPClientTransport(new URL(url), {
      requestInit: { headers: { Authorization: `Bearer ${token}` } },
      fetch: watched,
    });
  const client = new Client({ name: 'mirelto-test', version: '1.0.0' });
  const out = { exchanges, results: [] };
  await client.connect(transport);
  out.server = client.getServerVersion();
  out.instructions = client.getInstructions();
  for (const step of JSON.parse(stepsJson || '[]')) {
    try {
      if (step.op === 'ping') out.results.push({ op: 'ping', value: await client.ping() });
      else if (step.op === 'list') out.results.push({ op: 'list', value: await client.listTools() });
      else if (step.op === 'schemas') {
        // Every input schema must compile as a JSON Schema.
        const Ajv = load('ajv');
        const ajv = new Ajv({ strict: true });
        const { tools } = await client.listTools();
        const problems = [];
        for (const tool of tools) {
          try {
            ajv.compile(tool.inputSchema);
          } catch (e) {
            problems.push(`${tool.name}: ${e.message}`);
          }
        }
        out.results.push({ op: 'schemas', value: { count: tools.length, problems } });
      } else if (step.op === 'call')
        out.results.push({ op: 'call', name: step.name, value: await client.callTool({ name: step.name, arguments: step.arguments || {} }) });
    } catch (e) {
      out.results.push({ op: step.op, name: step.name, error: { code: e.code, message: e.message } });
    }
  }
  await client.close();
  process.stdout.write(JSON.stringify(out) + '\n');
}

main().catch((e) => {
  process.stdout.write(JSON.stringify({ failed: String((e && e.stack) || e) }) + '\n');
  process.exitCode = 1;
});
