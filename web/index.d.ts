// Types of the tarvido package.

/** What the Tarvido window shows after "NIF", and whether it empties the input box. */
export interface EntryOutcome {
    outputText: string;
    clearInput: boolean;
}

export type IdKind = "dni" | "nie" | "klm" | "entity";

export type IdReason =
    | "empty"
    | "bad-characters"
    | "wrong-length"
    | "bad-first-character"
    | "wrong-check-character"
    | "wrong-control-type";

/** The verdict on a whole identifier; null where `tarvido-cli --check` prints "-". */
export type IdVerdict =
    | { valid: true; kind: IdKind; normal: string; reason: null }
    | { valid: false; kind: null; normal: null; reason: IdReason };

export interface CheckOptions {
    /** A company's control must be of the type its class asks for. */
    strict?: boolean | null;
}

export interface GenerateOptions {
    /** "dni" unless given. */
    kind?: IdKind | null;
    /** 0 to 2^53 - 1 as a number, or up to 2^64 - 1 as a BigInt; fresh for each call if left out. */
    seed?: number | bigint | null;
}

export interface BatchOptions extends GenerateOptions {
    /** How many identifiers each batch holds, the last one aside: 65536 unless given, at most GENERATE_LIMIT. */
    batchSize?: number | null;
}

/** The longest text, in UTF-16 units, that any function takes: 2^27. */
export const TEXT_LIMIT: number;
/** The most identifiers that one generateIds call gives: 1,000,000. */
export const GENERATE_LIMIT: number;

export function evaluateEntry(text: string): EntryOutcome;
export function evaluateEntries(texts: readonly string[]): EntryOutcome[];
export function checkId(text: string, options?: CheckOptions | null): IdVerdict;
export function checkIds(texts: readonly string[], options?: CheckOptions | null): IdVerdict[];
export function generateIds(count: number, options?: GenerateOptions | null): string[];
/** The identifiers of generateIds, any number of them, a batch at a time. */
export function generateIdBatches(count: number, options?: BatchOptions | null): IterableIterator<string[]>;
