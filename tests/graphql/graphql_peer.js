// graphql-js as the judge of our GraphQL texts. Reads one JSON request on
// standard input and writes one JSON answer:
//   {"mode":"validate","query":Q}        -> {"errors":[...]}
//   {"mode":"introspect","query":Q}      -> {"result":R,"signatures":{"Type.field":"f(a: A): T"},"inputs":{...}}
//   {"mode":"print","pairs":[[doc,pretty],...]} -> {"mismatches":[{"doc","pretty","why"}]}
//   {"mode":"sdl","sdl":S}                -> {"data": introspectionFromSchema(buildSchema(S))}
'use strict';
const { buildSchema, parse, validate, graphqlSync, print, isObjectType, isInterfaceType, isInputObjectType,
  introspectionFromSchema } = require('graphql');

const schema = buildSchema(`
  "Something with an id"
  interface Node { id: ID! }
  type User implements Node {
    id: ID!
    name: String
    email: String @deprecated(reason: "use contact")
    friends(first: Int = 10, after: String): [User!]!
    role: Role!
    tags: [[String!]]!
    avatar(size: Int!): String
  }
  type Post implements Node { id: ID! title: String! author: User }
  union SearchResult = User | Post
  enum Role { ADMIN MEMBER GUEST @deprecated(reason: "gone") }
  input UserFilter { role: Role = MEMBER nameContains: String ids: [ID!] nested: [[UserFilter!]!] }
  type Query {
    user(id: ID!): User
    users(filter: UserFilter, first: Int = 20): [User!]!
    search(text: String!, first: Int): [SearchResult!]!
    node(id: ID!): Node
    matrix: [[[Int!]!]!]!
    deep: [[[[Int!]!]!]!]!
  }
  type Mutation { rename(id: ID!, name: String!): User }
  type Subscription { userChanged(id: ID!): User }
`);

function answer(request) {
  if (request.mode === 'validate') {
    const errors = validate(schema, parse(request.query)).map((e) => e.message);
    return { errors };
  }
  if (request.mode === 'introspect') {
    const result = graphqlSync({ schema, source: request.query, operationName: 'IntrospectionQuery' });
    const signatures = {};
    const inputs = {};
    for (const type of Object.values(schema.getTypeMap())) {
      if (isObjectType(type) || isInterfaceType(type)) {
        for (const field of Object.values(type.getFields())) {
          const args = field.args.map((a) => `${a.name}: ${String(a.type)}`).join(', ');
          signatures[`${type.name}.${field.name}`] =
            field.name + (field.args.length ? `(${args})` : '') + ': ' + String(field.type);
        }
      }
      if (isInputObjectType(type))
        for (const field of Object.values(type.getFields())) inputs[`${type.name}.${field.name}`] = String(field.type);
    }
    return { result, signatures, inputs };
  }
  if (request.mode === 'print') {
    const mismatches = [];
    for (const [doc, pretty] of request.pairs) {
      let want;
      let got;
      try {
        want = print(parse(doc));
      } catch (e) {
        mismatches.push({ doc, pretty, why: 'the original does not parse: ' + e.message });
        continue;
      }
      try {
        got = print(parse(pretty));
      } catch (e) {
        mismatches.push({ doc, pretty, why: 'the prettified text does not parse: ' + e.message });
        continue;
      }
      if (got !== want) mismatches.push({ doc, pretty, why: 'printed differently', want, got });
    }
    return { mismatches };
  }
  if (request.mode === 'sdl') return { data: introspectionFromSchema(buildSchema(request.sdl)) };
  throw new Error('unknown mode ' + request.mode);
}

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => (input += chunk));
process.stdin.on('end', () => process.stdout.write(JSON.stringify(answer(JSON.parse(input)))));
