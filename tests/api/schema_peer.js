// Judges pairs of [schema, value] with ajv and ajv-formats: reads a JSON array
// of pairs from stdin and prints a JSON array of booleans, one per pair.
'use strict';
const path = require('path');

const modules = process.argv[2];
const Ajv = require(path.resolve(modules, 'ajv'));
const addFormats = require(path.resolve(modules, 'ajv-formats'));

const ajv = new Ajv({ strict: false, allErrors: true });
addFormats(ajv);

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const verdicts = JSON.parse(input).map(([schema, value]) => ajv.validate(schema, value));
  process.stdout.write(JSON.stringify(verdicts) + '\n');
});
