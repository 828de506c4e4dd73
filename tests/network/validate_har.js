// Reads a HAR file the way other tools do, checks it with har-validator and
// prints what a reader gets back of every body, as one JSON line.
'use strict';
const fs = require('fs');
const path = require('path');

const [, , modules, file] = process.argv;
const validator = require(path.resolve(modules, 'har-validator'));
const har = JSON.parse(fs.readFileSync(file, 'utf8'));

validator.har(har).then(
  () => {
    const bodies = har.log.entries.map((e) => ({
      request: e.request.postData ? e.request.postData.text : null,
      response: e.response.content.text,
      query: e.request.queryString,
    }));
    process.stdout.write(JSON.stringify({ ok: true, bodies }) + '\n');
  },
  (err) => {
    process.stdout.write(JSON.stringify({ ok: false, errors: err.errors || String(err) }) + '\n');
    process.exitCode = 1;
  });
