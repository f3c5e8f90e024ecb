// The page-script extension "v8/extern", evaluated in a real V8 (Node's vm).
// Run: node --test tests/js/
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

// CI points VELMORA_EXTENSION_JS at the text the DLL really registers (dumped
// under Wine). Without it, the raw string is taken from the C++ source so the
// test still runs on its own.
function extensionText() {
  const dumped = process.env.VELMORA_EXTENSION_JS;
  if (dumped) return readFileSync(dumped, 'utf8');
  const cpp = readFileSync(
    new URL('../../velmora_sdk_ui/cef/ClientAppExtensionHandler.cpp', import.meta.url), 'utf8');
  const m = cpp.match(/\bkExtensionCode\[\]\s*=\s*R"([^(\s]*)\(([\s\S]*?)\)\1"/);
  assert.ok(m, 'kExtensionCode raw string not found');
  return m[2];
}

// V8 turns `native function f(...);` into a function-local `var f` bound where
// the declaration stands; do the same with the test's recorder in its place.
const NATIVE_DECL = /\bnative function ([A-Za-z_$][\w$]*)\(([\w$]+(?:, [\w$]+)*)\);/g;
const NATIVES = '__velmoraTestNatives';

function transform(text) {
  const decls = [...text.matchAll(NATIVE_DECL)].map((m) => m[1]);
  assert.deepEqual(decls, ['js_send_native', 'js_call_native'], 'native declarations');
  assert.ok(!text.includes(NATIVES));
  const js = text.replace(NATIVE_DECL, (_, name) => `var ${name} = ${NATIVES}.${name};`);
  assert.doesNotMatch(js, /\bnative\b/, 'a native declaration the regex did not take');
  // The recorders live in a block-scoped constant, so no global holds them.
  return `{ const ${NATIVES} = globalThis.${NATIVES}; delete globalThis.${NATIVES};\n${js}\n}`;
}

const SOURCE = transform(extensionText());

// A fresh context per test; `returns` is what the recorders give back.
function load({ returns } = {}) {
  const ctx = vm.createContext({});
  const builtins = vm.runInContext('Object.getOwnPropertyNames(globalThis)', ctx);
  const calls = [];
  const recorder = (name) => (...args) => { calls.push({ name, args }); return returns; };
  ctx[NATIVES] = { js_send_native: recorder('js_send_native'), js_call_native: recorder('js_call_native') };
  vm.runInContext(SOURCE, ctx);
  const run = (code) => vm.runInContext(code, ctx);
  return { calls, run, builtins };
}

const FUNCS = [
  { name: 'js_send_native', lead: ['"cmd"'], arity: 4 },
  { name: 'js_call_native', lead: ['"cmd"', 'function cb() {}'], arity: 5 },
];
const SAME = Symbol('passes unchanged');

// [page value, what the native gets: JSON text, or SAME for the very value]
const DATA_ARGS = [
  ['({ a: 1, b: [2, "x"], c: null })', '{"a":1,"b":[2,"x"],"c":null}'],
  ['[1, "two", {}]', '[1,"two",{}]'],
  ['null', 'null'],
  ['new Date(0)', '"1970-01-01T00:00:00.000Z"'],
  ['new String("boxed")', '"boxed"'],
  ['"text"', SAME],
  ['""', SAME],
  ['"{\\"a\\":1}"', SAME],
  ['42', SAME],
  ['NaN', SAME],
  ['10n', SAME],
  ['true', SAME],
  ['false', SAME],
  ['(function named() {})', SAME],
  ['(() => ({}))', SAME],
  ['undefined', SAME],
];

for (const f of FUNCS) {
  for (const [expr, expected] of DATA_ARGS) {
    test(`${f.name}: data argument ${expr} arrives as ${expected === SAME ? 'itself' : expected}`, () => {
      // Each position in turn, with distinct neighbours so a swap shows.
      for (let pos = 0; pos < 3; pos++) {
        const { calls, run } = load();
        const value = run(`globalThis.v = ${expr}; v`);
        const data = ['"d1"', '"d2"', '"d3"'];
        data[pos] = 'v';
        run(`CefWebInstance.${f.name}(${[...f.lead, ...data].join(', ')})`);
        assert.equal(calls.length, 1);
        assert.equal(calls[0].name, f.name);
        const got = calls[0].args.slice(f.lead.length);
        const want = ['d1', 'd2', 'd3'];
        want[pos] = expected === SAME ? value : expected;
        for (let i = 0; i < 3; i++) assert.ok(Object.is(got[i], want[i]), `arg${i + 1} with ${expr} at arg${pos + 1}`);
      }
    });
  }
}

// functionName and cb go to the native as they are, even when cyclic.
const PASSED_AS_IS = ['({ a: 1 })', '[1, 2]', 'null', '(() => { const o = {}; o.o = o; return o; })()',
  '(function () {})', '"name"', '7', 'undefined'];
const UNCONVERTED = [
  { name: 'js_send_native', param: 'functionName', call: (v) => `js_send_native(${v}, 1, 2, 3)`, index: 0 },
  { name: 'js_call_native', param: 'functionName', call: (v) => `js_call_native(${v}, null, 1, 2, 3)`, index: 0 },
  { name: 'js_call_native', param: 'cb', call: (v) => `js_call_native("cmd", ${v}, 1, 2, 3)`, index: 1 },
];
for (const u of UNCONVERTED) {
  test(`${u.name}: ${u.param} is never converted`, () => {
    for (const expr of PASSED_AS_IS) {
      const { calls, run } = load();
      const value = run(`globalThis.v = ${expr}; v`);
      run(`CefWebInstance.${u.call('v')}`);
      assert.equal(calls.length, 1, expr);
      assert.equal(calls[0].args[u.index], value, expr);
    }
  });
}

for (const f of FUNCS) {
  test(`${f.name}: the native always gets exactly ${f.arity} arguments`, () => {
    for (let n = 0; n <= f.arity + 3; n++) {
      const { calls, run } = load();
      const page = Array.from({ length: n }, (_, i) => `"a${i}"`);
      run(`CefWebInstance.${f.name}(${page.join(', ')})`);
      const want = Array.from({ length: f.arity }, (_, i) => (i < n ? `a${i}` : undefined));
      assert.equal(calls.length, 1);
      assert.equal(calls[0].args.length, f.arity, `${n} page arguments`);
      assert.deepEqual(calls[0].args, want, `${n} page arguments`);
    }
  });

  test(`${f.name}: a cyclic data argument throws before anything is sent`, () => {
    for (let pos = 0; pos < 3; pos++) {
      const { calls, run } = load();
      run('globalThis.o = { list: [] }; o.list.push(o);');
      const data = ['{}', '{}', '{}'];
      data[pos] = 'o';
      assert.throws(() => run(`CefWebInstance.${f.name}(${[...f.lead, ...data].join(', ')})`),
        (e) => e.name === 'TypeError' && /circular/i.test(e.message), `cycle at arg${pos + 1}`);
      assert.equal(calls.length, 0, `cycle at arg${pos + 1}`);
    }
  });

  // The wrapper hands back what the native returns; the handler never sets a
  // return value, so the page sees undefined.
  test(`${f.name}: the page gets what the native returns`, () => {
    for (const returns of [undefined, 'from native']) {
      const { calls, run } = load({ returns });
      assert.equal(run(`CefWebInstance.${f.name}(${f.lead.join(', ')})`), returns);
      assert.equal(calls.length, 1);
    }
  });
}

test('the natives are reachable only through CefWebInstance, a global var', () => {
  const { run, builtins } = load();
  // Arrays from the context have its own prototype; copy them for deepEqual.
  const added = () => [...run('Object.getOwnPropertyNames(globalThis)')].filter((n) => !builtins.includes(n));
  assert.deepEqual(added(), ['CefWebInstance']);
  assert.deepEqual([...run('Object.keys(CefWebInstance)')], ['js_send_native', 'js_call_native']);
  // A var, not a let/const or an assignment: a global property that cannot be
  // deleted (vm's property descriptors do not show this, delete does).
  assert.equal(run('delete globalThis.CefWebInstance'), false);
  assert.equal(run('typeof CefWebInstance'), 'object');
  run('CefWebInstance.js_send_native("cmd"); CefWebInstance.js_call_native("cmd", () => {});');
  for (const name of ['js_send_native', 'js_call_native', 'p1', 'functionName', 'cb']) {
    assert.equal(run(`typeof ${name}`), 'undefined', name);
  }
  assert.deepEqual(added(), ['CefWebInstance']);
});
