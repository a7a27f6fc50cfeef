// The npm package under Node's own test runner: tables for its three functions and their
// batch forms, the errors it raises, and the contents of its tarball.
//   TARVIDO_PACKAGE=build/web/package TARVIDO_TARBALL=build/web/tarvido-3.0.0.tgz node --test
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createRequire } from "node:module";
import { after, describe, test } from "node:test";
import { pathToFileURL } from "node:url";

const packageDir = resolve(process.env.TARVIDO_PACKAGE);
const tarball = resolve(process.env.TARVIDO_TARBALL);
const tarvido = await import(pathToFileURL(join(packageDir, "index.js")).href);
const { evaluateEntry, evaluateEntries, checkId, checkIds, generateIds, generateIdBatches } = tarvido;

const LENGTH = "ocho (o siete) d\u00edgitos! :P";
const NUMBER = "s\u00f3lo n\u00fameros :(";

// [entry, what the output box shows, whether the input box is emptied]
const entryCases = [
    ["12345678", "12345678 Z", false],
    ["1234567", "1234567 L", false],
    ["00000000", "00000000 T", false],
    ["0000023", "0000023 T", false],
    ["99999999", "99999999 R", false],
    ["$BC614E", "$BC614E Z", false],
    ["0xBC614E", "0xBC614E Z", false],
    ["X1234567", "X1234567 P", false],
    [" 1234567", " 1234567 L", false],
    ["+1234567", "+1234567 L", false],
    ["-1234567", "-1234567 L", false],
    ["-0000023", "-0000023 T", false],
    ["    -22", "    -22 E", false],
    ["$FFFFFFF", "$FFFFFFF V", false],
    ["", LENGTH, false],
    ["123456", LENGTH, false],
    ["123456789", LENGTH, false],
    ["1234567a", NUMBER, true],
    ["1234567 ", NUMBER, true],
    ["        ", NUMBER, true],
    ["-$BC614E", NUMBER, true],
    ["\t123456", NUMBER, true],
    // Characters count once, as in Windows-1252, not as UTF-16 units or UTF-8 bytes.
    ["12345\u00e9", LENGTH, false],
    ["123456\u00e9", NUMBER, true],
    ["1234567\u4e2d", NUMBER, true],
    ["\u{1F600}123456", NUMBER, true],
    ["\u{1F600}\u{1F600}\u{1F600}\u{1F600}", LENGTH, false],
    ["\uff11\uff12\uff13\uff14\uff15\uff16\uff17\uff18", NUMBER, true],
    // A lone surrogate is one character that Windows-1252 lacks, as in UTF-8 text.
    ["\ud800123456", NUMBER, true],
    ["123456\udc00", NUMBER, true],
    // As on the command line's input, an entry ends at its first NUL.
    ["1234567\u0000xyz", "1234567 L", false],
    ["12345678\u0000", "12345678 Z", false],
    ["\u00001234567", LENGTH, false],
    // A line feed is one more character: it is no line end here.
    ["123456\n", NUMBER, true],
    ["1234\n5678", LENGTH, false],
];

describe("evaluateEntry", () => {
    test("gives the window's outcome for each entry of the table", () => {
        for (const [entry, outputText, clearInput] of entryCases) {
            assert.deepEqual(evaluateEntry(entry), { outputText, clearInput }, JSON.stringify(entry));
        }
    });

    test("evaluateEntries gives the same outcomes, in order, in one batch", () => {
        const entries = entryCases.map(([entry]) => entry);
        const expected = entryCases.map(([, outputText, clearInput]) => ({ outputText, clearInput }));
        assert.deepEqual(evaluateEntries(entries), expected);
        // The same batch again, and reversed, over the module's buffers as left by the last call.
        assert.deepEqual(evaluateEntries(entries), expected);
        assert.deepEqual(evaluateEntries(entries.slice().reverse()), expected.slice().reverse());
        assert.deepEqual(evaluateEntries([]), []);
    });

    test("a large batch of mostly non-ASCII text grows the module's buffer as it goes", () => {
        const entries = [];
        for (let i = 0; i < 20000; ++i) {
            entries.push(i % 3 === 0 ? String(10000000 + i) : "\u20ac".repeat(i % 40));
        }
        const outcomes = evaluateEntries(entries);
        entries.forEach((entry, i) => {
            const expected = i % 3 === 0 ? `${entry} ${"TRWAGMYFPDXBNJZSQVHLCKE"[(10000000 + i) % 23]}`
                : i % 40 === 7 || i % 40 === 8 ? NUMBER : LENGTH;
            assert.equal(outcomes[i].outputText, expected, `entry ${i}`);
        });
    });

    test("takes only strings", () => {
        for (const wrong of [12345678, null, undefined, ["12345678"]]) {
            assert.throws(() => evaluateEntry(wrong), TypeError, String(wrong));
        }
        assert.throws(() => evaluateEntries("12345678"), TypeError);
        assert.throws(() => evaluateEntries(["12345678", 1234567]), /element 1 is not a string/);
    });
});

const valid = (kind, normal) => ({ valid: true, kind, normal, reason: null });
const invalid = (reason) => ({ valid: false, kind: null, normal: null, reason });

// [identifier, strict, verdict]
const idCases = [
    ["12345678Z", false, valid("dni", "12345678Z")],
    ["X2482300W", false, valid("nie", "X2482300W")],
    ["Z1234567R", false, valid("nie", "Z1234567R")],
    ["K1234567L", false, valid("klm", "K1234567L")],
    ["B12345674", false, valid("entity", "B12345674")],
    ["B1234567D", false, valid("entity", "B1234567D")],
    ["12.345.678-Z", false, valid("dni", "12345678Z")],
    [" 12 345 678 z ", false, valid("dni", "12345678Z")],
    ["12345678\u00a0Z", false, valid("dni", "12345678Z")],
    ["12345678\u2013Z", false, valid("dni", "12345678Z")],
    ["12345678\u2014Z", false, valid("dni", "12345678Z")],
    ["x-2482300-w", false, valid("nie", "X2482300W")],
    ["ES12345678Z", false, valid("dni", "12345678Z")],
    ["ESES12345678Z", false, valid("dni", "12345678Z")],
    ["1.234.567-l", false, valid("dni", "01234567L")],
    ["1234567_", false, invalid("wrong-check-character")],
    ["", false, invalid("empty")],
    [" -. \u00a0\u2013\u2014", false, invalid("empty")],
    ["eses", false, invalid("empty")],
    ["1234_5678Z", false, invalid("bad-characters")],
    ["0xBC614EZ", false, invalid("bad-characters")],
    ["12345678\u4e2dZ", false, invalid("bad-characters")],
    ["12345678\u0000", false, invalid("wrong-check-character")],
    ["1234\u00005678Z", false, invalid("bad-characters")],
    ["1234\n5678Z", false, invalid("bad-characters")],
    ["12345678", false, invalid("wrong-length")],
    ["123456789Z", false, invalid("wrong-length")],
    ["+1234567L", false, invalid("bad-first-character")],
    ["\u00d11234567L", false, invalid("bad-first-character")],
    ["12345678A", false, invalid("wrong-check-character")],
    ["12345678\u00da", false, invalid("wrong-check-character")],
    ["B1234567E", true, invalid("wrong-check-character")],
    ["B1234567D", true, invalid("wrong-control-type")],
    ["W12345674", true, invalid("wrong-control-type")],
    ["B12345674", true, valid("entity", "B12345674")],
    ["C1234567D", true, valid("entity", "C1234567D")],
    ["C12345674", true, valid("entity", "C12345674")],
];

describe("checkId", () => {
    test("gives the command line's verdict for each identifier of the table", () => {
        for (const [id, strict, verdict] of idCases) {
            assert.deepEqual(checkId(id, { strict }), verdict, `${JSON.stringify(id)} strict=${strict}`);
        }
        assert.deepEqual(checkId("B1234567D"), valid("entity", "B1234567D"));
    });

    test("checkIds gives the same verdicts in one batch, for each setting of strict", () => {
        for (const strict of [false, true]) {
            const cases = idCases.filter((c) => c[1] === strict);
            assert.deepEqual(checkIds(cases.map(([id]) => id), { strict }), cases.map(([, , v]) => v));
        }
        assert.deepEqual(checkIds([]), []);
    });

    test("takes only strings, and a strict that is true or false", () => {
        assert.throws(() => checkId(12345678), TypeError);
        assert.throws(() => checkIds([null]), TypeError);
        assert.throws(() => checkId("12345678Z", { strict: "yes" }), TypeError);
    });

    test("refuses a text longer than TEXT_LIMIT, naming the limit", () => {
        assert.equal(tarvido.TEXT_LIMIT, 2 ** 27);
        const long = "1".repeat(tarvido.TEXT_LIMIT + 1);
        for (const call of [() => checkId(long), () => checkIds(["12345678Z", long]), () => evaluateEntry(long)]) {
            assert.throws(call, (error) => error instanceof RangeError && /134217728 \(TEXT_LIMIT\)/.test(error.message));
        }
    });

    test("after a text that takes much memory, answers and generators go on as before", () => {
        // The generator lives on in the module it started in, while the large text has the
        // module started afresh.
        const batches = generateIdBatches(20, { kind: "klm", seed: 5, batchSize: 10 });
        const first = batches.next().value;
        assert.deepEqual(checkId(" ".repeat(30e6) + "x-2482300-w" + "\u00a0".repeat(10e6)), valid("nie", "X2482300W"));
        assert.deepEqual(checkId("\u00e9".repeat(30e6)), invalid("bad-characters"));
        assert.deepEqual([...first, ...batches.next().value], generateIds(20, { kind: "klm", seed: 5 }));
        const cases = idCases.filter((c) => !c[1]);
        assert.deepEqual(checkIds(cases.map(([id]) => id)), cases.map(([, , v]) => v));
    });
});

describe("generateIds", () => {
    test("gives the command line's identifiers for a seed", () => {
        assert.deepEqual(generateIds(3, { kind: "nie", seed: 42 }), ["X8120406A", "Y3494824B", "X7741450H"]);
        assert.deepEqual(generateIds(3, { kind: "nie", seed: 42n }), generateIds(3, { kind: "nie", seed: 42 }));
    });

    test("gives valid identifiers of the kind asked for, DNIs by default", () => {
        for (const kind of [undefined, "dni", "nie", "klm", "entity"]) {
            const ids = generateIds(500, { kind, seed: 7 });
            assert.equal(ids.length, 500);
            for (const verdict of checkIds(ids, { strict: true })) {
                assert.deepEqual([verdict.valid, verdict.kind], [true, kind ?? "dni"]);
            }
        }
    });

    test("repeats with the seed only", () => {
        const seeded = generateIds(50, { seed: 2n ** 64n - 1n });
        assert.deepEqual(generateIds(50, { seed: 2n ** 64n - 1n }), seeded);
        assert.notDeepEqual(generateIds(50, { seed: 2n ** 64n - 2n }), seeded);
        assert.notDeepEqual(generateIds(50), generateIds(50));
        assert.deepEqual(generateIds(0, { seed: 1 }), []);
    });

    test("generateIdBatches gives the same identifiers in batches of the size asked for", () => {
        const expected = generateIds(150000, { kind: "entity", seed: 9n });
        const batches = [...generateIdBatches(150000, { kind: "entity", seed: 9n })];
        assert.deepEqual(batches.map((batch) => batch.length), [65536, 65536, 18928]);
        assert.deepEqual(batches.flat(), expected);
        // Two at once keep their own places.
        const one = generateIdBatches(6, { kind: "entity", seed: 9n, batchSize: 2 });
        const other = generateIdBatches(6, { kind: "entity", seed: 9n, batchSize: 3 });
        const mixed = [one.next().value, other.next().value, one.next().value, one.next().value, other.next().value];
        assert.deepEqual(mixed, [expected.slice(0, 2), expected.slice(0, 3), expected.slice(2, 4), expected.slice(4, 6), expected.slice(3, 6)]);
        assert.deepEqual([one.next(), other.next()], [{ value: undefined, done: true }, { value: undefined, done: true }]);
        // Left early, it ends; a count far past GENERATE_LIMIT is fine, a batch past it is not.
        for (const batch of generateIdBatches(2 ** 40, { batchSize: 1000 })) {
            assert.equal(batch.length, 1000);
            break;
        }
        assert.deepEqual([...generateIdBatches(0)], []);
        for (const batchSize of [0, 1.5, tarvido.GENERATE_LIMIT + 1, "10"]) {
            assert.throws(() => generateIdBatches(10, { batchSize }), RangeError, String(batchSize));
        }
    });

    test("refuses a count past GENERATE_LIMIT at once, naming the limit", () => {
        assert.equal(tarvido.GENERATE_LIMIT, 1000000);
        assert.equal(generateIds(tarvido.GENERATE_LIMIT, { seed: 1 }).length, tarvido.GENERATE_LIMIT);
        for (const count of [tarvido.GENERATE_LIMIT + 1, 1e9]) {
            assert.throws(() => generateIds(count), (error) => error instanceof RangeError &&
                /1000000 \(GENERATE_LIMIT\); generateIdBatches/.test(error.message));
        }
    });

    test("refuses counts, kinds and seeds out of range", () => {
        const wrong = [
            [-1, {}], [1.5, {}], [NaN, {}], ["3", {}], [2 ** 32, {}],
            [3, { kind: "nif" }], [3, { kind: "DNI" }],
            [3, { seed: -1 }], [3, { seed: 1.5 }], [3, { seed: 2 ** 53 }], [3, { seed: -1n }],
            [3, { seed: 2n ** 64n }], [3, { seed: "42" }],
        ];
        for (const [count, options] of wrong) {
            assert.throws(() => generateIds(count, options), RangeError, `${count} ${String(options.kind)} ${String(options.seed)}`);
        }
    });
});

describe("options", () => {
    test("an options argument that is not an object is a TypeError", () => {
        const calls = [
            (options) => checkId("B1234567D", options),
            (options) => checkIds(["B1234567D"], options),
            (options) => generateIds(2, options),
            (options) => generateIdBatches(2, options),
        ];
        for (const call of calls) {
            for (const wrong of [true, "nie", 1, 1n, ["strict"], () => ({})]) {
                assert.throws(() => call(wrong), TypeError, `${call} ${String(wrong)}`);
            }
        }
    });

    test("null is the same as no options, and as leaving each option out", () => {
        assert.deepEqual(checkId("B1234567D", null), valid("entity", "B1234567D"));
        assert.deepEqual(checkId("B1234567D", { strict: null }), valid("entity", "B1234567D"));
        assert.deepEqual(generateIds(3, { kind: null, seed: 42 }), generateIds(3, { seed: 42 }));
        const fresh = generateIds(50, { kind: "nie", seed: null });
        assert.notDeepEqual(fresh, generateIds(50, { kind: "nie", seed: null }));
        assert.ok(checkIds(fresh).every((v) => v.kind === "nie"));
        assert.equal(generateIds(5, null).length, 5);
        assert.equal([...generateIdBatches(5, { kind: null, seed: null, batchSize: null })].flat().length, 5);
    });
});

describe("the tarball", () => {
    const unpacked = mkdtempSync(join(tmpdir(), "tarvido-package-"));
    after(() => rmSync(unpacked, { recursive: true, force: true }));

    test("holds the package under package/, as npm pack lays it out", () => {
        const listing = execFileSync("tar", ["-tzvf", tarball], { encoding: "utf8" }).trim().split("\n");
        const names = listing.map((line) => line.split(/\s+/).pop()).sort();
        assert.deepEqual(names, ["package/", "package/LICENSE", "package/README.md", "package/index.d.ts",
            "package/index.js", "package/package.json"]);
        for (const line of listing) {
            assert.match(line, /^(-rw-r--r--|drwxr-xr-x) 0\/0 .* 1985-10-26 08:15 /, line);
        }
        execFileSync("tar", ["-xzf", tarball, "-C", unpacked]);
        for (const name of readdirSync(packageDir)) {
            assert.ok(readFileSync(join(unpacked, "package", name)).equals(readFileSync(join(packageDir, name))), name);
        }
    });

    test("is an ES module named tarvido, version 3.0.0, with types and no dependencies", async () => {
        const manifest = JSON.parse(readFileSync(join(unpacked, "package", "package.json"), "utf8"));
        assert.equal(manifest.name, "tarvido");
        assert.equal(manifest.version, "3.0.0");
        assert.equal(manifest.type, "module");
        assert.equal(manifest.exports["."].types, "./index.d.ts");
        for (const field of ["dependencies", "peerDependencies", "optionalDependencies", "scripts"]) {
            assert.equal(manifest[field], undefined, field);
        }
        const types = readFileSync(join(unpacked, "package", "index.d.ts"), "utf8");
        const unpackedModule = await import(pathToFileURL(join(unpacked, "package", "index.js")).href);
        for (const name of ["evaluateEntry", "evaluateEntries", "checkId", "checkIds", "generateIds", "generateIdBatches"]) {
            assert.equal(typeof unpackedModule[name], "function", name);
            assert.match(types, new RegExp(`export function ${name}\\(`), name);
        }
        assert.deepEqual(unpackedModule.evaluateEntry("12345678"), { outputText: "12345678 Z", clearInput: false });
    });

    test("loads with require(\"tarvido\") as well as with import", () => {
        mkdirSync(join(unpacked, "node_modules"));
        symlinkSync(join(unpacked, "package"), join(unpacked, "node_modules", "tarvido"));
        const required = createRequire(join(unpacked, "program.js"))("tarvido");
        assert.deepEqual(required.checkId("x-2482300-w"), valid("nie", "X2482300W"));
        assert.deepEqual(required.generateIds(3, { kind: "nie", seed: 42 }), ["X8120406A", "Y3494824B", "X7741450H"]);
    });

    test("claims the Node.js versions it is tested on", () => {
        const manifest = JSON.parse(readFileSync(join(unpacked, "package", "package.json"), "utf8"));
        assert.equal(manifest.engines.node, ">=20.19.0");
        const [major, minor] = process.versions.node.split(".").map(Number);
        assert.ok(major > 20 || (major === 20 && minor >= 19), `Node.js ${process.version} is older than the package claims`);
    });
});
