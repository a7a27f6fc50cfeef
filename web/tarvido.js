// Tarvido for JavaScript: the check letter of a Spanish DNI as the Tarvido window gives it, and
// checks and test data for whole Spanish identifiers as tarvido-cli gives them. Every rule runs
// in the same C++ logic, compiled to WebAssembly; this file only carries texts in and out.
//
// The module travels inside this file, so nothing is fetched: it works offline, from a file:
// page, in Node.js and in browsers. It is compiled at once, with no top-level await, so that
// require() can load this file too, and bundlers take it with their defaults.

const moduleBytes = Uint8Array.from(atob("@WASM_BASE64@"), (c) => c.charCodeAt(0));
const compiledModule = new WebAssembly.Module(moduleBytes);

// What the module calls when it cannot go on, which is only when its memory cannot grow.
class ModuleStopped extends Error {}

const imports = {
    env: {
        // Views of the memory are made afresh after every call, so growth needs no notice.
        emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
        proc_exit(status) {
            throw new ModuleStopped(`status ${status}`);
        },
    },
};

let wasm;

function startModule() {
    wasm = new WebAssembly.Instance(compiledModule, imports).exports;
    wasm._initialize();
}
startModule();

// The largest text that one element may hold, in UTF-16 units: at three bytes each in UTF-8 it
// stays far below the module's 2 GiB.
export const TEXT_LIMIT = 2 ** 27;
// The most identifiers that one generateIds call gives; generateIdBatches gives any number.
export const GENERATE_LIMIT = 1000000;
// Past this the module's memory is given back after a call, by starting a fresh module: a
// WebAssembly memory never shrinks.
const KEPT_MEMORY = 64 * 1024 * 1024;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function bytesAt(pointer, size, exports = wasm) {
    return new Uint8Array(exports.memory.buffer, pointer, size);
}

// A NUL-terminated text of the module's, in UTF-8.
function textAt(pointer) {
    const bytes = new Uint8Array(wasm.memory.buffer, pointer);
    return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
}

// The module's names by their values, from 1 on: value 0 (no kind, or valid) has none. Read
// once; a fresh module gives the same.
function namesOf(nameOf) {
    const names = [null];
    for (let pointer; (pointer = nameOf(names.length)) !== 0;) {
        names.push(textAt(pointer));
    }
    return names;
}

// The result byte of an entry: 0 and 1 are the messages; any other is the letter, with the
// high bit set when the entry echoed before it has eight characters.
const LENGTH_MESSAGE = 0;
const NUMBER_MESSAGE = 1;
const ECHO_OF_EIGHT = 0x80;
// The messages by tarvido.h's statuses TARVIDO_ENTRY_WRONG_LENGTH and TARVIDO_ENTRY_NOT_A_NUMBER.
const lengthMessage = textAt(wasm.web_entry_message(1));
const numberMessage = textAt(wasm.web_entry_message(2));
// The result byte of an identifier: the reason, the kind, and whether the normal form is the
// input exactly; the other normal forms follow one another, nine characters each.
const REASON_BITS = 0x07;
const KIND_SHIFT = 3;
const KIND_BITS = 0x07;
const NORMAL_IS_INPUT = 0x40;
const ID_LENGTH = 9;
const kindNames = namesOf(wasm.web_kind_name);
const reasonNames = namesOf(wasm.web_reason_name);

// " " and the letter, one string for each letter.
const letterSuffixes = [];
for (let code = 0; code < 0x80; ++code) {
    letterSuffixes.push(" " + String.fromCharCode(code));
}

// The options argument as an object: undefined or null for none, never another value, which
// would otherwise be read as no options at all.
function optionsOf(options, caller) {
    if (options === undefined || options === null) {
        return {};
    }
    if (typeof options !== "object" || Array.isArray(options)) {
        throw new TypeError(`${caller}: options must be an object`);
    }
    return options;
}

function checkTexts(texts, caller) {
    if (!Array.isArray(texts)) {
        throw new TypeError(`${caller}: expected an array of strings`);
    }
    for (let i = 0; i < texts.length; ++i) {
        if (typeof texts[i] !== "string") {
            throw new TypeError(`${caller}: element ${i} is not a string`);
        }
        if (texts[i].length > TEXT_LIMIT) {
            throw new RangeError(
                `${caller}: element ${i} has ${texts[i].length} characters; a text may have at ` +
                    `most ${TEXT_LIMIT} (TEXT_LIMIT)`,
            );
        }
    }
}

// The texts go into the module in slices, so that its memory stays modest however many there
// are: at most SLICE_TEXTS texts, and at most SLICE_UNITS UTF-16 units, which the scratch buffer
// holds in UTF-8 whatever they are. A longer text goes alone, straight into the module.
const SLICE_TEXTS = 65536;
const SLICE_UNITS = 1 << 20;
// Typed arrays of JavaScript's own are quicker to fill than views of the module's memory; the
// slice is gathered here and then copied in at once.
let scratchBytes = null;
const scratchSizes = new Uint32Array(SLICE_TEXTS);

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

// Writes the slice of texts that starts at `first` into the module's input with their sizes,
// and gives where it ends. Plain ASCII, the usual case, is copied a unit at a time, which is
// far quicker than joining the texts or calling the encoder for each; any other text goes
// through the encoder after all.
function writeSlice(texts, first) {
    if (texts[first].length > SLICE_UNITS) {
        const text = texts[first];
        const room = 3 * text.length;
        const inputAt = wasm.web_input(room);
        const size = encoder.encodeInto(text, bytesAt(inputAt, room)).written;
        wasm.web_input(size);
        new Uint32Array(wasm.memory.buffer, wasm.web_lengths(1), 1)[0] = size;
        return first + 1;
    }
    scratchBytes ??= new Uint8Array(3 * SLICE_UNITS);
    const bytes = scratchBytes;
    const sizes = scratchSizes;
    let end = first;
    let units = 0;
    let offset = 0;
    for (; end < texts.length && end - first < SLICE_TEXTS; ++end) {
        const text = texts[end];
        if (units + text.length > SLICE_UNITS) {
            break;
        }
        units += text.length;
        const start = offset;
        offset += text.length;
        if (copyUnits(text, bytes, start) >= 0x80) {
            offset = start + encoder.encodeInto(text, bytes.subarray(start)).written;
        }
        sizes[end - first] = offset - start;
    }
    const count = end - first;
    const sizesAt = wasm.web_lengths(count);
    const inputAt = wasm.web_input(offset);
    bytesAt(inputAt, offset).set(bytes.subarray(0, offset));
    new Uint32Array(wasm.memory.buffer, sizesAt, count).set(sizes.subarray(0, count));
    return end;
}

// Runs `work` over the module, and after it gives back memory that a large call took. If the
// module ran out of memory, it starts afresh and the call fails with a RangeError.
function withModule(work, caller) {
    try {
        return work();
    } catch (error) {
        if (!(error instanceof ModuleStopped || error instanceof WebAssembly.RuntimeError)) {
            throw error;
        }
        startModule();
        throw new RangeError(
            `${caller}: the texts did not fit in this machine's memory; pass fewer or shorter texts`,
        );
    } finally {
        if (wasm.memory.buffer.byteLength > KEPT_MEMORY) {
            startModule();
        }
    }
}

// Calls `handle(first, count, results)` for each slice of the texts with its result bytes.
function forEachSlice(texts, evaluate, handle, ...options) {
    for (let first = 0; first < texts.length;) {
        const end = writeSlice(texts, first);
        if (evaluate(end - first, ...options) < 0) {
            throw new Error("tarvido: the library refused a batch of texts");
        }
        handle(first, end - first, bytesAt(wasm.web_results(), end - first));
        first = end;
    }
}

function evaluateTexts(texts, caller) {
    checkTexts(texts, caller);
    const outcomes = new Array(texts.length);
    const handle = (first, count, results) => {
        for (let k = 0; k < count; ++k) {
            const result = results[k];
            if (result === LENGTH_MESSAGE) {
                outcomes[first + k] = { outputText: lengthMessage, clearInput: false };
            } else if (result === NUMBER_MESSAGE) {
                outcomes[first + k] = { outputText: numberMessage, clearInput: true };
            } else {
                // The echo is the entry itself, which is plain ASCII and so the start of the
                // string.
                const text = texts[first + k];
                const size = result & ECHO_OF_EIGHT ? 8 : 7;
                const echo = text.length === size ? text : text.slice(0, size);
                outcomes[first + k] = { outputText: echo + letterSuffixes[result & 0x7f], clearInput: false };
            }
        }
    };
    withModule(() => forEachSlice(texts, wasm.web_evaluate, handle), caller);
    return outcomes;
}

/**
 * What the window shows after "NIF" for each entry, and whether it empties the input box.
 * @param {string[]} texts
 * @returns {{outputText: string, clearInput: boolean}[]}
 */
export function evaluateEntries(texts) {
    return evaluateTexts(texts, "evaluateEntries");
}

/**
 * What the window shows after "NIF" for one entry.
 * @param {string} text
 */
export function evaluateEntry(text) {
    if (typeof text !== "string") {
        throw new TypeError("evaluateEntry: expected a string");
    }
    return evaluateTexts([text], "evaluateEntry")[0];
}

function checkStrict(options, caller) {
    const strict = optionsOf(options, caller).strict ?? false;
    if (typeof strict !== "boolean") {
        throw new TypeError(`${caller}: strict must be true or false`);
    }
    return strict;
}

function checkTextsOf(texts, options, caller) {
    checkTexts(texts, caller);
    const strict = checkStrict(options, caller) ? 1 : 0;
    const verdicts = new Array(texts.length);
    const handle = (first, count, results) => {
        const normalsSize = wasm.web_normals_size();
        const normals = normalsSize > 0 ? decoder.decode(bytesAt(wasm.web_normals(), normalsSize)) : "";
        let next = 0;
        for (let k = 0; k < count; ++k) {
            const result = results[k];
            const reason = result & REASON_BITS;
            if (reason !== 0) {
                verdicts[first + k] = { valid: false, kind: null, normal: null, reason: reasonNames[reason] };
                continue;
            }
            let normal;
            if (result & NORMAL_IS_INPUT) {
                normal = texts[first + k];
            } else {
                normal = normals.slice(next, next + ID_LENGTH);
                next += ID_LENGTH;
            }
            const kind = kindNames[(result >> KIND_SHIFT) & KIND_BITS];
            verdicts[first + k] = { valid: true, kind, normal, reason: null };
        }
    };
    withModule(() => forEachSlice(texts, wasm.web_check, handle, strict), caller);
    return verdicts;
}

/**
 * The verdict on each whole identifier, as `tarvido-cli --check [--strict]` gives it.
 * @param {string[]} texts
 * @param {{strict?: boolean}} [options]
 */
export function checkIds(texts, options) {
    return checkTextsOf(texts, options, "checkIds");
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
    return checkTextsOf([text], options, "checkId")[0];
}

const LARGEST_SEED = (1n << 64n) - 1n;
// The batch that generateIdBatches yields unless told otherwise, and the module's own batch.
const DEFAULT_BATCH = 65536;

function seedOf(seed, caller) {
    if (seed === undefined || seed === null) {
        return globalThis.crypto.getRandomValues(new BigUint64Array(1))[0];
    }
    if (typeof seed === "number" && Number.isSafeInteger(seed) && seed >= 0) {
        return BigInt(seed);
    }
    if (typeof seed === "bigint" && seed >= 0n && seed <= LARGEST_SEED) {
        return seed;
    }
    throw new RangeError(
        `${caller}: seed must be a whole number from 0 to 2^53 - 1, or a BigInt up to 2^64 - 1`,
    );
}

function kindOf(kind, caller) {
    const kindIndex = kindNames.indexOf(kind ?? "dni");
    if (kindIndex < 1) {
        throw new RangeError(`${caller}: kind must be one of ${kindNames.slice(1).join(", ")}`);
    }
    return kindIndex;
}

// A generator of the module's, freed when its batches end or when it is dropped unfinished.
const unfinishedGenerators = new FinalizationRegistry(({ exports, generator }) => {
    exports.web_generator_free(generator);
});

function newGenerator(seed, caller) {
    const generator = wasm.web_generator_new(Number(seed >> 32n), Number(seed & 0xffffffffn));
    if (generator === 0) {
        throw new RangeError(`${caller}: no memory left for a generator`);
    }
    return generator;
}

// The next `count` identifiers of a generator, as strings.
function nextIds(exports, generator, kindIndex, count, ids) {
    for (let done = 0; done < count; done += DEFAULT_BATCH) {
        const size = Math.min(DEFAULT_BATCH, count - done);
        const at = exports.web_generate(generator, size, kindIndex);
        if (at === 0) {
            throw new Error("tarvido: the library refused to generate");
        }
        const text = decoder.decode(bytesAt(at, size * ID_LENGTH, exports));
        for (let start = 0; start < text.length; start += ID_LENGTH) {
            ids.push(text.slice(start, start + ID_LENGTH));
        }
    }
    return ids;
}

/**
 * `count` random valid identifiers of a kind in normal form, as `tarvido-cli --generate`
 * gives them: the same seed gives the same identifiers. At most GENERATE_LIMIT at once.
 * @param {number} count
 * @param {{kind?: "dni" | "nie" | "klm" | "entity", seed?: number | bigint}} [options]
 * @returns {string[]}
 */
export function generateIds(count, options) {
    const caller = "generateIds";
    if (!Number.isSafeInteger(count) || count < 0 || count > GENERATE_LIMIT) {
        throw new RangeError(
            `${caller}: count must be a whole number from 0 to ${GENERATE_LIMIT} (GENERATE_LIMIT); ` +
                "generateIdBatches gives more",
        );
    }
    const { kind, seed } = optionsOf(options, caller);
    const kindIndex = kindOf(kind, caller);
    const generator = newGenerator(seedOf(seed, caller), caller);
    try {
        return nextIds(wasm, generator, kindIndex, count, []);
    } finally {
        wasm.web_generator_free(generator);
    }
}

/**
 * The same identifiers as generateIds, any number of them, as arrays of at most `batchSize`
 * (65536 unless given, at most GENERATE_LIMIT): only one batch is held at a time.
 * @param {number} count
 * @param {{kind?: string, seed?: number | bigint, batchSize?: number}} [options]
 * @returns {IterableIterator<string[]>}
 */
export function generateIdBatches(count, options) {
    const caller = "generateIdBatches";
    if (!Number.isSafeInteger(count) || count < 0) {
        throw new RangeError(`${caller}: count must be a whole number from 0 to 2^53 - 1`);
    }
    const { kind, seed, batchSize } = optionsOf(options, caller);
    const kindIndex = kindOf(kind, caller);
    const size = batchSize ?? DEFAULT_BATCH;
    if (!Number.isSafeInteger(size) || size < 1 || size > GENERATE_LIMIT) {
        throw new RangeError(`${caller}: batchSize must be a whole number from 1 to ${GENERATE_LIMIT}`);
    }
    // The module this generator lives in, even if a large call starts a fresh one meanwhile.
    const exports = wasm;
    let generator = newGenerator(seedOf(seed, caller), caller);
    let left = count;
    const batches = {
        next() {
            if (left === 0 || generator === 0) {
                return batches.return();
            }
            const batch = nextIds(exports, generator, kindIndex, Math.min(size, left), []);
            left -= batch.length;
            return { value: batch, done: false };
        },
        return() {
            if (generator !== 0) {
                unfinishedGenerators.unregister(batches);
                exports.web_generator_free(generator);
                generator = 0;
            }
            return { value: undefined, done: true };
        },
        [Symbol.iterator]() {
            return batches;
        },
    };
    unfinishedGenerators.register(batches, { exports, generator }, batches);
    return batches;
}
