// The package's batch form beside the native command line and beside plain JavaScript loops,
// on the same 1,000,000 random 8-digit entries as batch_bench.sh. Every command runs RUNS
// times, interleaved; the medians are printed.
//   node --expose-gc web_bench.mjs PACKAGE/index.js PATH/TO/tarvido-cli [ENTRIES] [RUNS]
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const [packagePath, cli, countText = "1000000", runsText = "11"] = process.argv.slice(2);
const count = Number(countText);
const runs = Number(runsText);
const tarvido = await import(pathToFileURL(resolve(packagePath)).href);

const work = join(dirname(cli), "..", "batch");
mkdirSync(work, { recursive: true });
// The same file as batch_bench.sh writes, with the same awk, so the two agree.
const digits = join(work, `digits-${count}.txt`);
if (!existsSync(digits)) {
    const program = `BEGIN { srand(1); for (i = 0; i < n; i++) printf "%08d\\n", int(rand() * 100000000) }`;
    writeFileSync(digits, execFileSync("awk", ["-v", `n=${count}`, program], { maxBuffer: 1 << 30 }));
}
const texts = readFileSync(digits, "latin1").split("\n");
texts.pop();
const ids = tarvido.generateIds(count, { seed: 1 });

// The texts that the window shows, taken from the package once, so that the loops build the
// very same strings.
const lengthMessage = tarvido.evaluateEntry("").outputText;
const numberMessage = tarvido.evaluateEntry("1234567x").outputText;
const LETTERS = "TRWAGMYFPDXBNJZSQVHLCKE";

// Plain JavaScript as one would write it for the window's rule: the length, a pattern for
// each number form, Number() or parseInt(), and n % 23. On these entries it gives exactly what
// the package gives, which is checked below.
const DECIMAL = /^ *[+-]?[0-9]+$/;
const HEXADECIMAL = /^ *(?:\$|0?[xX])([0-9A-Fa-f]+)$/;
function patternLoop(entries) {
    const outcomes = new Array(entries.length);
    for (let i = 0; i < entries.length; ++i) {
        const text = entries[i];
        let n;
        if (text.length < 7 || text.length > 8) {
            outcomes[i] = { outputText: lengthMessage, clearInput: false };
            continue;
        }
        if (DECIMAL.test(text)) {
            n = Number(text);
        } else {
            const hexadecimal = HEXADECIMAL.exec(text);
            if (hexadecimal === null) {
                outcomes[i] = { outputText: numberMessage, clearInput: true };
                continue;
            }
            n = parseInt(hexadecimal[1], 16);
        }
        outcomes[i] = { outputText: text + " " + LETTERS[Math.abs(n % 23)], clearInput: false };
    }
    return outcomes;
}

// Plain JavaScript tuned by hand for these entries only: decimal digits read with charCodeAt.
function digitLoop(entries) {
    const outcomes = new Array(entries.length);
    for (let i = 0; i < entries.length; ++i) {
        const text = entries[i];
        if (text.length < 7 || text.length > 8) {
            outcomes[i] = { outputText: lengthMessage, clearInput: false };
            continue;
        }
        let n = 0;
        let number = true;
        for (let j = 0; j < text.length; ++j) {
            const digit = text.charCodeAt(j) - 48;
            if (digit < 0 || digit > 9) {
                number = false;
                break;
            }
            n = n * 10 + digit;
        }
        outcomes[i] = number
            ? { outputText: text + " " + LETTERS[n % 23], clearInput: false }
            : { outputText: numberMessage, clearInput: true };
    }
    return outcomes;
}

// The command line's whole run, timed by a shell as batch_bench.sh times it, so that the cost
// of starting a process from this large one is not counted.
function runCli(args, input) {
    const script = 'start=${EPOCHREALTIME/[.,]/}; "$0" "$@" <"$INPUT" >/dev/null || exit; ' +
        'end=${EPOCHREALTIME/[.,]/}; echo $((end - start))';
    const run = spawnSync("bash", ["-c", script, cli, ...args], {
        encoding: "utf8",
        env: { ...process.env, LC_ALL: "C.UTF-8", INPUT: input },
    });
    if (run.status !== 0) {
        throw new Error(`${cli} ${args.join(" ")}: status ${run.status}: ${run.stderr}`);
    }
    return Number(run.stdout) / 1000;
}

// Each command pays for its own garbage only: what the one before it left is collected first
// (with node --expose-gc).
function timed(work) {
    globalThis.gc?.();
    const start = process.hrtime.bigint();
    const result = work();
    const end = process.hrtime.bigint();
    if (result.length !== count) {
        throw new Error("wrong number of results");
    }
    return Number(end - start) / 1e6;
}

// The loops compute what the package computes, on these entries and on a mixed batch.
const mixed = ["12345678", "1234567", " 1234567", "-1234567", "+0000023", "$BC614E", "0xbc614e",
    "x1F", "  0X1F", "00x10", "-$BC614E", "1234567x", "12345", "123456789", "        "];
for (const entries of [texts.slice(0, 100000), mixed]) {
    const expected = JSON.stringify(tarvido.evaluateEntries(entries));
    if (JSON.stringify(patternLoop(entries)) !== expected ||
        JSON.stringify(digitLoop(entries.filter((e) => /^[0-9]+$/.test(e)))) !==
            JSON.stringify(tarvido.evaluateEntries(entries.filter((e) => /^[0-9]+$/.test(e))))) {
        throw new Error("a plain loop does not give the package's outcomes");
    }
}

const idsFile = join(work, `generated-ids-${count}.txt`);
writeFileSync(idsFile, ids.join("\n") + "\n");

// What both sides must do in any case: a million result objects, each with a new string.
function objectsOnly(entries) {
    const outcomes = new Array(entries.length);
    for (let i = 0; i < entries.length; ++i) {
        outcomes[i] = { outputText: entries[i] + " Z", clearInput: false };
    }
    return outcomes;
}

const commands = [
    ["tarvido-cli, whole run", () => runCli([], digits)],
    ["evaluateEntries", () => timed(() => tarvido.evaluateEntries(texts))],
    ["plain JS loop: patterns, n % 23", () => timed(() => patternLoop(texts))],
    ["plain JS loop: digits only", () => timed(() => digitLoop(texts))],
    ["tarvido-cli --check, whole run", () => runCli(["--check"], idsFile)],
    ["checkIds", () => timed(() => tarvido.checkIds(ids))],
    ["generateIds", () => timed(() => tarvido.generateIds(count, { seed: 2 }))],
];
const evaluateOne = () => {
    const outcomes = new Array(count);
    for (let i = 0; i < count; ++i) {
        outcomes[i] = tarvido.evaluateEntry(texts[i]);
    }
    return outcomes;
};
commands.push(["evaluateEntry, one call each", () => timed(evaluateOne)]);
commands.push(["result objects alone (the floor)", () => timed(() => objectsOnly(texts))]);

// A first round warms up the engine and the caches, and is not counted.
const times = commands.map(() => []);
for (let run = 0; run <= runs; ++run) {
    commands.forEach(([, command], i) => {
        const ms = command();
        if (run > 0) {
            times[i].push(ms);
        }
    });
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const medians = times.map(median);
console.log(`entries: ${count} random 8-digit lines; medians of ${runs} runs; Node.js ${process.version}`);
commands.forEach(([name], i) => console.log(`${name.padEnd(34)} ${medians[i].toFixed(2).padStart(9)} ms`));
const ratio = (a, b) => (medians[a] / medians[b]).toFixed(2);
console.log(`evaluateEntries / tarvido-cli:         ${ratio(1, 0)}x (goal: at most 10x)`);
console.log(`plain loop / evaluateEntries:          ${ratio(2, 1)}x (goal: at least 2x)`);
console.log(`digits-only loop / evaluateEntries:    ${ratio(3, 1)}x`);
console.log(`checkIds / tarvido-cli --check:        ${ratio(5, 4)}x`);
console.log(`evaluateEntry one by one / batch:      ${ratio(7, 1)}x`);
