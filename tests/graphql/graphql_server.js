// A GraphQL server on 127.0.0.1 for the client's tests: graphql-js schemas
// served by graphql-http, plus routes that misbehave. Prints {"port":N} once
// it listens and runs until it is killed.
'use strict';
const http = require('http');
const { buildSchema, NoSchemaIntrospectionCustomRule, specifiedRules } = require('graphql');
const { createHandler } = require('graphql-http/lib/use/http');

const schema = buildSchema(`
  "Someone"
  type User {
    id: ID!
    name: String
    email: String
    old: String @deprecated(reason: "gone")
  }
  "A group; its user field is picked inside a type row"
  type Team { name: String user(id: ID!): User }
  input NewUser { name: String! email: String }
  enum Role { ADMIN MEMBER }
  type Query {
    user(id: ID!): User
    users(first: Int = 10): [User!]!
    echo(text: String!): String
  }
  type Mutation { createUser(input: NewUser!): User }
  type Subscription { userAdded: User }
`);
const root = {
  user: ({ id }) => ({ id, name: 'Ada', email: 'ada@example.com' }),
  users: () => [{ id: '1', name: 'Ada' }],
  echo: ({ text }) => text,
};
const slowSchema = buildSchema('type Query { slow: String }');

const main = createHandler({ schema, rootValue: root });
const closed = createHandler({
  schema,
  rootValue: root,
  validationRules: [...specifiedRules, NoSchemaIntrospectionCustomRule],
});
const slow = createHandler({ schema: slowSchema });

function readBody(req, done) {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => done(Buffer.concat(chunks)));
}

const server = http.createServer((req, res) => {
  const path = req.url.split('?')[0];
  if (path === '/graphql') return main(req, res);
  if (path === '/closed') return closed(req, res);
  if (path === '/slow-schema') return setTimeout(() => slow(req, res), 1500);
  if (path === '/record')
    return readBody(req, (body) => {
      res.writeHead(200, { 'Content-Type': 'application/json', 'X-Zeta': 'z', 'x-alpha': 'a' });
      res.end(JSON.stringify({ method: req.method, headers: req.headers, body: body.toString('utf8') }));
    });
  if (path === '/stall') return; // never answers
  if (path === '/errors') {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    return res.end(JSON.stringify({ data: null, errors: [{ message: 'boom' }] }));
  }
  if (path === '/404') {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    return res.end('no such page');
  }
  if (path === '/500') {
    res.writeHead(500, { 'Content-Type': 'text/plain' });
    return res.end('it broke');
  }
  if (path === '/redirect') {
    res.writeHead(307, { Location: '/graphql' });
    return res.end();
  }
  if (path === '/notjson') {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    return res.end('<html>not json</html>');
  }
  if (path === '/badutf8') {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    return res.end(Buffer.from([0x7b, 0xff, 0xfe, 0x7d]));
  }
  if (path === '/cut') {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': '1000' });
    res.write('{"data":');
    return setTimeout(() => res.socket.destroy(), 50);
  }
  res.writeHead(404);
  res.end();
});

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(JSON.stringify({ port: server.address().port }) + '\n');
});
