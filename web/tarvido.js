// Tarvido for JavaScript: the check letter of a Spanish DNI as the Tarvido window gives it, and
// checks and test data for whole Spanish identifiers as tarvido-cli gives them. Every rule runs
// in the same C++ logic, compiled to WebAssembly; this file only carries texts in and out.
//
// The module travels inside this file, so nothing is fetched: it works offline, from a file:
// page, in Node.js 18 and later, and in browsers.

const moduleBytes = Uint8Array.from(atob("@WASM_BASE64@"), (c) => c.charCodeAt(0));
const { instance } = await WebAssembly.instantiate(moduleBytes, {
    env: {
        // Views of the memory are made afresh after every call, so growth needs no notice.
        emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
        proc_exit(status) {
            throw new Error(`tarvido: the WebAssembly module stopped (status ${status})`);
        },
    },
});
const wasm = instance.exports;
wasm._initialize();

// Node.js 18 keeps its Web Crypto out of the global scope.
const webCrypto = globalThis.crypto ?? (await import("node:crypto")).webcrypto;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function bytesAt(pointer, size) {
    return new Uint8Array(wasm.memory.buffer, pointer, size);
}

// The module's names and messages, read once: list 0 the messages, 1 the kinds, 2 the reasons.
function namesOf(list) {
    const names = [];
    for (let size; (size = wasm.tarvido_name(list, names.length)) > 0;) {
        const name = decoder.decode(bytesAt(wasm.tarvido_name_text(), size));
        // Where the command line prints "-", there is no value.
        names.push(name === "-" ? null : name);
    }
    return names;
}

const [lengthMessage, numberMessage] = namesOf(0);
const kindNames = namesOf(1);
const reasonNames = namesOf(2);

// The result byte of an entry: 0 and 1 are the messages; any other is the letter, with the
// high bit set when the entry echoed before it has eight characters.
const LENGTH_MESSAGE = 0;
const NUMBER_MESSAGE = 1;
const ECHO_OF_EIGHT = 0x80;
// The result byte of an identifier: the reason, the kind, and whether the normal form is the
// input exactly; the other normal forms follow one another, nine characters each.
const REASON_BITS = 0x07;
const KIND_SHIFT = 3;
const KIND_BITS = 0x03;
const NORMAL_IS_INPUT = 0x20;
const ID_LENGTH = 9;

// " " and the letter, one string for each letter.
const letterSuffixes = [];
for (let code = 0; code < 0x80; ++code) {
    letterSuffixes.push(" " + String.fromCharCode(code));
}

function checkTexts(texts, caller) {
    if (!Array.isArray(texts)) {
        throw new TypeError(`${caller}: expected an array of strings`);
    }
    for (let i = 0; i < texts.length; ++i) {
        if (typeof texts[i] !== "string") {
            throw new TypeError(`${caller}: element ${i} is not a string`);
        }
    }
}

// The texts in UTF-8, one after another, and their sizes, gathered here and then copied into
// the module at once: typed arrays of JavaScript's own are quicker to fill than views of the
// module's memory.
let scratchBytes = new Uint8Array(1024);
let scratchSizes = new Uint32Array(1024);

// Copies a text's UTF-16 units into bytes, and gives them all ORed together. Every unit is
// copied and only then tested, which keeps the loop short and quick.
function copyUnits(text, bytes, start) {
    let units = 0;
    for (let j = 0; j < text.length; ++j) {
        const unit = text.charCodeAt(j);
        units |= unit;
        bytes[start + j] = unit;
    }
    return units;
}

// Writes the texts into the module's input with their sizes. Plain ASCII, the usual case, is
// copied a character at a time, which is far quicker than joining the texts or calling the
// encoder for each; any other text goes through the encoder after all.
function writeTexts(texts) {
    const count = texts.length;
    let left = 0; // characters in the texts not yet written
    for (let i = 0; i < count; ++i) {
        left += texts[i].length;
    }
    if (scratchBytes.length < left) {
        scratchBytes = new Uint8Array(left);
    }
    if (scratchSizes.length < count) {
        scratchSizes = new Uint32Array(count);
    }
    let bytes = scratchBytes;
    const sizes = scratchSizes;
    let offset = 0;
    for (let i = 0; i < count; ++i) {
        const text = texts[i];
        const start = offset;
        const size = text.length;
        offset += size;
        left -= size;
        if (copyUnits(text, bytes, start) >= 0x80) {
            // At most three bytes for each UTF-16 unit, and the later texts still to come.
            const needed = start + 3 * size + left;
            if (needed > bytes.length) {
                const larger = new Uint8Array(2 * needed);
                larger.set(bytes.subarray(0, start));
                bytes = scratchBytes = larger;
            }
            offset = start + encoder.encodeInto(text, bytes.subarray(start)).written;
        }
        sizes[i] = offset - start;
    }
    const sizesAt = wasm.tarvido_lengths(count);
    const inputAt = wasm.tarvido_input(offset);
    bytesAt(inputAt, offset).set(bytes.subarray(0, offset));
    new Uint32Array(wasm.memory.buffer, sizesAt, count).set(sizes.subarray(0, count));
}

// The result bytes of a batch, one for each text.
function runBatch(texts, evaluate, ...options) {
    writeTexts(texts);
    evaluate(texts.length, ...options);
    return bytesAt(wasm.tarvido_results(), texts.length);
}

/**
 * What the window shows after "NIF" for each entry, and whether it empties the input box.
 * @param {string[]} texts
 * @returns {{outputText: string, clearInput: boolean}[]}
 */
export function evaluateEntries(texts) {
    checkTexts(texts, "evaluateEntries");
    const count = texts.length;
    const outcomes = new Array(count);
    if (count === 0) {
        return outcomes;
    }
    const results = runBatch(texts, wasm.tarvido_evaluate);
    for (let i = 0; i < count; ++i) {
        const result = results[i];
        if (result === LENGTH_MESSAGE) {
            outcomes[i] = { outputText: lengthMessage, clearInput: false };
        } else if (result === NUMBER_MESSAGE) {
            outcomes[i] = { outputText: numberMessage, clearInput: true };
        } else {
            // The echo is the entry itself, which is plain ASCII and so the start of the string.
            const text = texts[i];
            const size = result & ECHO_OF_EIGHT ? 8 : 7;
            const echo = text.length === size ? text : text.slice(0, size);
            outcomes[i] = { outputText: echo + letterSuffixes[result & 0x7f], clearInput: false };
        }
    }
    return outcomes;
}

/**
 * What the window shows after "NIF" for one entry.
 * @param {string} text
 */
export function evaluateEntry(text) {
    if (typeof text !== "string") {
        throw new TypeError("evaluateEntry: expected a string");
    }
    return evaluateEntries([text])[0];
}

function checkStrict(options, caller) {
    const strict = options?.strict ?? false;
    if (typeof strict !== "boolean") {
        throw new TypeError(`${caller}: strict must be true or false`);
    }
    return strict;
}

/**
 * The verdict on each whole identifier, as `tarvido-cli --check [--strict]` gives it.
 * @param {string[]} texts
 * @param {{strict?: boolean}} [options]
 */
export function checkIds(texts, options) {
    checkTexts(texts, "checkIds");
    const strict = checkStrict(options, "checkIds") ? 1 : 0;
    const count = texts.length;
    const verdicts = new Array(count);
    if (count === 0) {
        return verdicts;
    }
    const results = runBatch(texts, wasm.tarvido_check, strict);
    const normalsSize = wasm.tarvido_normals_size();
    const normals = normalsSize > 0 ? decoder.decode(bytesAt(wasm.tarvido_normals(), normalsSize)) : "";
    let next = 0;
    for (let i = 0; i < count; ++i) {
        const result = results[i];
        const reason = result & REASON_BITS;
        if (reason !== 0) {
            verdicts[i] = { valid: false, kind: null, normal: null, reason: reasonNames[reason] };
            continue;
        }
        let normal;
        if (result & NORMAL_IS_INPUT) {
            normal = texts[i];
        } else {
            normal = normals.slice(next, next + ID_LENGTH);
            next += ID_LENGTH;
        }
        const kind = kindNames[(result >> KIND_SHIFT) & KIND_BITS];
        verdicts[i] = { valid: true, kind, normal, reason: null };
    }
    return verdicts;
}

/**
 * The verdict on one whole identifier, as `tarvido-cli --check [--strict]` gives it.
 * @param {string} text
 * @param {{strict?: boolean}} [options]
 */
export function checkId(text, options) {
    if (typeof text !== "string") {
        throw new TypeError("checkId: expected a string");
    }
    return checkIds([text], options)[0];
}

const LARGEST_SEED = (1n << 64n) - 1n;

function seedOf(seed) {
    if (seed === undefined) {
        return webCrypto.getRandomValues(new BigUint64Array(1))[0];
    }
    if (typeof seed === "number" && Number.isSafeInteger(seed) && seed >= 0) {
        return BigInt(seed);
    }
    if (typeof seed === "bigint" && seed >= 0n && seed <= LARGEST_SEED) {
        return seed;
    }
    throw new RangeError(
        "generateIds: seed must be a whole number from 0 to 2^53 - 1, or a BigInt up to 2^64 - 1",
    );
}

/**
 * `count` random valid identifiers of a kind in normal form, as `tarvido-cli --generate`
 * gives them: the same seed gives the same identifiers.
 * @param {number} count
 * @param {{kind?: "dni" | "nie" | "klm" | "entity", seed?: number | bigint}} [options]
 * @returns {string[]}
 */
export function generateIds(count, options) {
    if (!Number.isSafeInteger(count) || count < 0 || count > 0xffffffff) {
        throw new RangeError("generateIds: count must be a whole number from 0 to 2^32 - 1");
    }
    const kind = options?.kind ?? "dni";
    const kindIndex = kindNames.indexOf(kind);
    if (typeof kind !== "string" || kindIndex < 0) {
        throw new RangeError(`generateIds: kind must be one of ${kindNames.join(", ")}`);
    }
    const seed = seedOf(options?.seed);
    wasm.tarvido_seed(Number(seed >> 32n), Number(seed & 0xffffffffn));
    const ids = [];
    const batch = wasm.tarvido_generate_batch();
    for (let done = 0; done < count; done += batch) {
        const size = Math.min(batch, count - done);
        const text = decoder.decode(bytesAt(wasm.tarvido_generate(size, kindIndex), size * ID_LENGTH));
        for (let start = 0; start < text.length; start += ID_LENGTH) {
            ids.push(text.slice(start, start + ID_LENGTH));
        }
    }
    return ids;
}
