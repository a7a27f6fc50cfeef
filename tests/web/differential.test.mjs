// The package beside tarvido-cli in a UTF-8 locale: the same tens of thousands of entries and
// identifiers to both, the same answers wanted, line for line. The command line's answers are
// compared as text, after its UTF-8 output is decoded.
//   TARVIDO_PACKAGE=build/web/package TARVIDO_CLI=build/native/bin/tarvido-cli node --test
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { join, resolve } from "node:path";
import { describe, test } from "node:test";
import { pathToFileURL } from "node:url";

const tarvido = await import(pathToFileURL(join(resolve(process.env.TARVIDO_PACKAGE), "index.js")).href);
const cli = resolve(process.env.TARVIDO_CLI);

// A small seeded generator, so that a failure comes back on the next run.
let state = 0x5eed1234;
function random(bound) {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) % bound;
}
const pick = (list) => list[random(list.length)];

// Characters that matter to one rule or another: Windows-1252's own letters and separators,
// its undefined bytes' controls, characters it lacks, a pair and lone surrogates, controls.
const oddCharacters = [
    "a", "z", "E", "S", "e", "s", " ", "-", ".", "_", "/", "+", "\t", "\u0000", "\u007f", "\u00a0",
    "\u2013", "\u2014", "\u00e9", "\u00d1", "\u00ff", "\u20ac", "\u0081", "\u009d", "\u4e2d",
    "\u{1F600}", "\ud800", "\udfff", "\uff11", "\ufffd",
];

// Mostly seven or eight characters, where the number rule decides.
function randomEntry() {
    const prefix = pick(["", "", "", " ", "   ", "+", "-", "$", "x", "X", "0x", "0X", "-$", "00x"]);
    const digits = /[x$X]/.test(prefix) ? "0123456789abcdefABCDEF" : "0123456789";
    const size = Math.max(1, pick([6, 7, 7, 7, 8, 8, 8, 9, 1 + random(10)]) - prefix.length);
    let entry = prefix;
    for (let k = 0; k < size; ++k) {
        entry += pick(digits);
    }
    // Now and then an odd character takes a character's place, or joins them.
    for (let n = random(3) === 0 ? 1 + random(2) : 0; n > 0; --n) {
        const at = random(entry.length + 1);
        entry = entry.slice(0, at) + pick(oddCharacters) + entry.slice(at + random(2));
    }
    return entry;
}

const separators = [" ", "-", ".", "\u00a0", "\u2013", "\u2014"];

function randomId(validIds) {
    let id = pick(validIds);
    const changes = random(4);
    for (let n = 0; n < changes; ++n) {
        const at = random(id.length + 1);
        switch (random(8)) {
            case 0: id = id.toLowerCase(); break;
            case 1: id = id.slice(0, at) + pick(separators) + id.slice(at); break;
            case 2: id = pick(["ES", "es", "E-S", "ESES", "E"]) + id; break;
            case 3: id = id.slice(0, at) + pick(oddCharacters) + id.slice(at); break;
            case 4: id = id.slice(0, at) + id.slice(at + 1); break;
            case 5: id = id.slice(0, at) + String(random(10)) + id.slice(at + 1); break;
            case 6: id = id.slice(0, 8) + pick("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"); break;
            default: id = id.slice(1); break; // an old DNI of seven digits, among others
        }
    }
    return id;
}

// Two texts joined by a line break into one, with no NUL, since it goes as an argument.
const withLineBreak = (first, second) =>
    (first + pick(["\n", "\r", "\r\n"]) + second).replaceAll("\u0000", "");

function runCli(args, input = "") {
    const run = spawnSync(cli, args, {
        input,
        env: { ...process.env, LC_ALL: "C.UTF-8" },
        maxBuffer: 1 << 28,
    });
    assert.ok(run.status === 0 || run.status === 1, `tarvido-cli ${args.slice(0, 3).join(" ")}: status ${run.status}: ${run.stderr}`);
    const text = new TextDecoder("utf-8", { fatal: true }).decode(run.stdout);
    const lines = text.split("\n");
    assert.equal(lines.pop(), "", "the output ends with LF");
    return lines;
}

// The command line reads standard input one line at a time; texts that hold an LF or a CR go
// as arguments instead (which cannot hold NUL), a few thousand at a time.
function cliAnswers(modeArgs, texts) {
    const byLine = [];
    const byArgument = [];
    texts.forEach((text, i) => (/[\n\r]/.test(text) ? byArgument : byLine).push(i));
    const answers = new Array(texts.length);
    const lineAnswers = runCli(modeArgs, byLine.map((i) => texts[i] + "\n").join(""));
    assert.equal(lineAnswers.length, byLine.length);
    byLine.forEach((i, k) => (answers[i] = lineAnswers[k]));
    for (let start = 0; start < byArgument.length; start += 2000) {
        const chunk = byArgument.slice(start, start + 2000);
        const chunkAnswers = runCli([...modeArgs, "--", ...chunk.map((i) => texts[i])]);
        chunk.forEach((i, k) => (answers[i] = chunkAnswers[k]));
    }
    return answers;
}

function expectSame(texts, cliLines, packageLines, what) {
    let differences = 0;
    for (let i = 0; i < texts.length && differences < 10; ++i) {
        if (cliLines[i] !== packageLines[i]) {
            ++differences;
            console.log(`${what} ${JSON.stringify(texts[i])}: tarvido-cli ${JSON.stringify(cliLines[i])}, package ${JSON.stringify(packageLines[i])}`);
        }
    }
    assert.equal(differences, 0, `${what}: answers differ (listed above)`);
}

describe("the package and tarvido-cli", () => {
    test("give the same outcome for 40,000 entries", () => {
        const entries = [];
        for (let i = 0; i < 40000; ++i) {
            entries.push(i % 50 === 0 ? withLineBreak(randomEntry(), randomEntry()) : randomEntry());
        }
        const answers = tarvido.evaluateEntries(entries).map((outcome) => outcome.outputText);
        expectSame(entries, cliAnswers([], entries), answers, "entry");
        // One at a time, the same.
        const some = entries.slice(0, 2000);
        expectSame(some, answers, some.map((e) => tarvido.evaluateEntry(e).outputText), "single entry");
        // Only the number message empties the input box.
        const numberMessage = tarvido.evaluateEntry("1234567x").outputText;
        const outcomes = tarvido.evaluateEntries(entries);
        const lengthMessage = tarvido.evaluateEntry("").outputText;
        const counts = [numberMessage, lengthMessage].map((m) => answers.filter((a) => a === m).length);
        console.log(`entries: ${entries.length - counts[0] - counts[1]} letters, ${counts[0]} number and ${counts[1]} length messages`);
        assert.ok(Math.min(entries.length - counts[0] - counts[1], ...counts) > 5000, "enough of each outcome");
        for (const outcome of outcomes) {
            assert.equal(outcome.clearInput, outcome.outputText === numberMessage);
        }
    });

    test("give the same verdict for 40,000 identifiers, lenient and strict", () => {
        const validIds = ["dni", "nie", "klm", "entity"].flatMap((kind) => tarvido.generateIds(250, { kind, seed: 3 }));
        const ids = [];
        for (let i = 0; i < 40000; ++i) {
            ids.push(i % 100 === 0 ? withLineBreak(randomId(validIds), randomId(validIds)) : randomId(validIds));
        }
        for (const strict of [false, true]) {
            const line = (v) => [v.valid ? "valid" : "invalid", v.kind ?? "-", v.normal ?? "-", v.reason ?? "-"].join("\t");
            const answers = tarvido.checkIds(ids, { strict }).map(line);
            const args = strict ? ["--check", "--strict"] : ["--check"];
            expectSame(ids, cliAnswers(args, ids), answers, strict ? "strict id" : "id");
            const verdicts = answers.map((a) => a.split("\t")[0]);
            assert.ok(verdicts.filter((v) => v === "valid").length > 5000, "enough valid identifiers");
            assert.ok(verdicts.filter((v) => v === "invalid").length > 5000, "enough invalid identifiers");
        }
    });

    test("generate the same identifiers from the same seed", () => {
        // 70,000 crosses the module's batch of 65,536.
        const runs = [
            ["dni", 0n, 70000], ["nie", 42n, 20000], ["klm", 2n ** 53n - 1n, 20000],
            ["entity", 2n ** 64n - 1n, 70000], ["entity", 12345678901234567890n, 20000],
        ];
        for (const [kind, seed, count] of runs) {
            const expected = runCli([`--generate=${count}`, `--kind=${kind}`, `--seed=${seed}`]);
            const ids = tarvido.generateIds(count, { kind, seed });
            expectSame(ids, expected, ids, `${kind} seed ${seed}`);
            assert.equal(ids.length, count);
        }
    });
});
