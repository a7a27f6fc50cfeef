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
    strict?: boolean;
}

export interface GenerateOptions {
    /** "dni" unless given. */
    kind?: IdKind;
    /** 0 to 2^53 - 1 as a number, or up to 2^64 - 1 as a BigInt; fresh for each call if left out. */
    seed?: number | bigint;
}

export function evaluateEntry(text: string): EntryOutcome;
export function evaluateEntries(texts: readonly string[]): EntryOutcome[];
export function checkId(text: string, options?: CheckOptions): IdVerdict;
export function checkIds(texts: readonly string[], options?: CheckOptions): IdVerdict[];
export function generateIds(count: number, options?: GenerateOptions): string[];
