// postman-collection as a peer of the Postman import and export.
//   node postman_peer.js <node_modules> urls       reads a JSON list of URL texts on stdin and
//                                                  prints how postman-collection splits each
//   node postman_peer.js <node_modules> build DIR  writes collections (one with folders, one
//                                                  empty) and two environments made with
//                                                  postman-collection into DIR
//   node postman_peer.js <node_modules> read FILE  opens a collection file with postman-collection
//                                                  and prints its name and every request in order
'use strict';
const fs = require('fs');
const path = require('path');

const modules = process.argv[2];
const sdk = require(path.resolve(modules, 'postman-collection'));
const command = process.argv[3];

function readStdin() {
  return new Promise((resolve) => {
    let input = '';
    process.stdin.setEncoding('utf8');
    process.stdin.on('data', (chunk) => { input += chunk; });
    process.stdin.on('end', () => resolve(input));
  });
}

function splitUrls(raws) {
  return raws.map((raw) => {
    const url = new sdk.Url(raw);
    return {
      protocol: url.protocol === undefined ? null : url.protocol,
      host: url.host === undefined ? [] : url.host,
      port: url.port === undefined ? null : url.port,
      path: url.path === undefined ? null : url.path,
      hash: url.hash === undefined ? null : url.hash,
    };
  });
}

function bearer(token) {
  return { type: 'bearer', bearer: [{ key: 'token', value: token, type: 'string' }] };
}

function build(dir) {
  const collection = new sdk.Collection({
    info: { name: 'Made by postman-collection' },
    auth: bearer('from-collection'),
    variable: [{ key: 'base', value: 'http://127.0.0.1:1' }],
  });
  const users = new sdk.ItemGroup({ name: 'Users' });
  const admin = new sdk.ItemGroup({ name: 'Admin', auth: { type: 'basic', basic: [
    { key: 'username', value: 'root', type: 'string' }, { key: 'password', value: 'pw', type: 'string' }] } });
  const open = new sdk.ItemGroup({ name: 'Open', auth: { type: 'noauth' } });
  admin.items.add(new sdk.Item({ name: 'List users', request: {
    method: 'GET', url: '{{base}}/users?page=2&limit=5',
  } }));
  users.items.add(admin);
  users.items.add(new sdk.Item({ name: 'Raw json', request: {
    method: 'POST',
    url: { protocol: 'https', host: ['api', 'example', 'test'], path: ['v1', 'users'],
           query: [{ key: 'a', value: '1' }, { key: 'b', value: '2', disabled: true }] },
    header: [{ key: 'X-One', value: '1' }, { key: 'X-Off', value: '0', disabled: true }],
    body: { mode: 'raw', raw: '{"name":"x"}', options: { raw: { language: 'json' } } },
  } }));
  collection.items.add(users);
  open.items.add(new sdk.Item({ name: 'Form', request: {
    method: 'POST', url: 'http://h/form',
    body: { mode: 'urlencoded', urlencoded: [{ key: 'k', value: 'v' }, { key: 'off', value: 'x', disabled: true }] },
  } }));
  open.items.add(new sdk.Item({ name: 'Upload', request: {
    method: 'PUT', url: 'http://h/upload',
    body: { mode: 'formdata', formdata: [{ key: 'file', type: 'file', src: '/tmp/a.txt' }, { key: 't', value: 'v', type: 'text' }] },
  } }));
  open.items.add(new sdk.Item({ name: 'GraphQL', request: {
    method: 'POST', url: 'http://h/graphql',
    body: { mode: 'graphql', graphql: { query: '{ me { id } }', variables: '{"id": 7}' } },
  } }));
  open.items.add(new sdk.Item({ name: 'Key', request: {
    method: 'GET', url: 'http://h/key',
    auth: { type: 'apikey', apikey: [{ key: 'key', value: 'X-Key', type: 'string' },
                                     { key: 'value', value: 'secret', type: 'string' },
                                     { key: 'in', value: 'query', type: 'string' }] },
  } }));
  collection.items.add(open);
  fs.writeFileSync(path.join(dir, 'made.postman_collection.json'), JSON.stringify(collection.toJSON(), null, 2));

  // The library writes "disabled"; the Postman app writes "enabled".
  const scope = new sdk.VariableScope({ name: 'Made environment', values: [
    { key: 'base', value: 'http://127.0.0.1:2' },
    { key: 'off', value: 'x', disabled: true },
    { key: 'count', value: 5, type: 'number' },
  ] });
  const environment = scope.toJSON();
  environment.values.push({ key: 'app', value: 'y', enabled: false });
  environment._postman_variable_scope = 'environment';
  fs.writeFileSync(path.join(dir, 'made.postman_environment.json'), JSON.stringify(environment, null, 2));

  const empty = new sdk.Collection({ info: { name: 'Nothing yet' } });
  fs.writeFileSync(path.join(dir, 'empty.postman_collection.json'), JSON.stringify(empty.toJSON(), null, 2));
  const second = new sdk.VariableScope({ name: 'Second environment', values: [{ key: 'base', value: 'http://b' }] });
  const secondJSON = second.toJSON();
  secondJSON._postman_variable_scope = 'environment';
  fs.writeFileSync(path.join(dir, 'second.postman_environment.json'), JSON.stringify(secondJSON, null, 2));
}

if (command === 'urls') {
  readStdin().then((input) => process.stdout.write(JSON.stringify(splitUrls(JSON.parse(input))) + '\n'));
} else if (command === 'build') {
  build(process.argv[4]);
} else if (command === 'read') {
  const collection = new sdk.Collection(JSON.parse(fs.readFileSync(process.argv[4], 'utf8')));
  const items = [];
  collection.forEachItem((item) => {
    items.push({ name: item.name, method: item.request.method, url: item.request.url.toString() });
  });
  process.stdout.write(JSON.stringify({ name: collection.name, items }) + '\n');
} else {
  process.stderr.write('unknown command\n');
  process.exit(2);
}
