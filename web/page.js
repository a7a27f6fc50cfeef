// The page's controls, on the functions above. Texts reach the page through textContent and
// value only, never as markup.

const byId = (id) => document.getElementById(id);

// The window's job: "NIF" (or Enter) shows the outcome, and a non-number empties the input.
byId("nif-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const entry = byId("entry");
    const outcome = evaluateEntry(entry.value);
    byId("output").value = outcome.outputText;
    if (outcome.clearInput) {
        entry.value = "";
    }
});

// --- Check ---------------------------------------------------------------------------------

// A paste can hold millions of lines: they are checked a slice at a time, with the page's turn
// between slices, and only the first rows go into the table. The counts and the CSV come from
// every verdict.
const TABLE_ROWS = 200;
const SLICE_LINES = 4096;
const SLICE_MILLISECONDS = 30;
const CSV_HEADER = "id;check;kind;normal;reason\r\n";
const BYTE_ORDER_MARK = "\ufeff";

// The next lines as tarvido-cli reads them: LF ends a line, a CR before it is dropped, and a
// last line without LF still counts.
function nextLines(run) {
    const lines = [];
    const text = run.text;
    while (lines.length < SLICE_LINES && run.position < text.length) {
        let end = text.indexOf("\n", run.position);
        if (end < 0) {
            end = text.length;
        }
        const line = text.slice(run.position, end);
        lines.push(line.endsWith("\r") ? line.slice(0, -1) : line);
        run.position = end + 1;
    }
    return lines;
}

// A CSV field as a spreadsheet with ";" between fields reads it: one that it would take for a
// formula gets a leading apostrophe, and one that holds a delimiter of either kind, a quote or
// a line break is quoted, so that it stays one cell. Most fields need neither, which one test
// finds at once.
const FORMULA_START = /^[\s\u00a0]*[=+\-@\uff1d\uff0b\uff0d\uff20]|^[\t\r\n]/;
const NEEDS_QUOTES = /[;,"\r\n]/;
const MAY_NEED_CARE = /^[\s\u00a0=+\-@\uff1d\uff0b\uff0d\uff20]|[;,"\r\n]/;

function csvField(text) {
    if (!MAY_NEED_CARE.test(text)) {
        return text;
    }
    const guarded = FORMULA_START.test(text) ? "'" + text : text;
    return NEEDS_QUOTES.test(guarded) ? '"' + guarded.replaceAll('"', '""') + '"' : guarded;
}

// A verdict's CSV record, with tarvido-cli --check --column's names and empty fields.
function csvRecord(id, verdict) {
    return verdict.valid
        ? `${csvField(id)};valid;${csvField(verdict.kind)};${csvField(verdict.normal)};`
        : `${csvField(id)};invalid;;;${csvField(verdict.reason)}`;
}

// A list box that holds much more than this takes long to lay out and to give its text back
// (a second for 20,000 lines, minutes for a million): a larger paste or drop is held here
// instead, and the box stays empty.
const LARGEST_SHOWN_LIST = 20000;
let heldList = null;
const listBox = byId("check-input");

function holdList(text) {
    let lines = 0;
    for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) {
        ++lines;
    }
    lines += text.endsWith("\n") ? 0 : 1;
    heldList = text;
    listBox.value = "";
    byId("check-held").textContent =
        `${lines} lines are held for Check, too many to show in the box; typing in it drops them.`;
}

function dropHeldList() {
    heldList = null;
    byId("check-held").textContent = "";
}

listBox.addEventListener("paste", (event) => {
    const text = event.clipboardData?.getData("text/plain") ?? "";
    if (text.length > LARGEST_SHOWN_LIST) {
        event.preventDefault();
        holdList(text);
    }
});

// A file dropped on the box is read as the list; so is much text. The box takes a dragged file
// only when told, or the browser would open the file instead.
listBox.addEventListener("dragover", (event) => {
    if (event.dataTransfer?.types.includes("Files")) {
        event.preventDefault();
    }
});

listBox.addEventListener("drop", async (event) => {
    const file = event.dataTransfer?.files[0];
    const text = file ? null : event.dataTransfer?.getData("text/plain") ?? "";
    if (!file && text.length <= LARGEST_SHOWN_LIST) {
        return;
    }
    event.preventDefault();
    const list = file ? await file.text() : text;
    if (list.length > LARGEST_SHOWN_LIST) {
        holdList(list);
    } else {
        dropHeldList();
        listBox.value = list;
    }
});

listBox.addEventListener("input", dropHeldList);

let run = null; // the check under way, or the last one
const summary = byId("check-summary");
const note = byId("check-note");
const progress = byId("check-progress");
const table = byId("check-output");

function addVerdicts(lines, verdicts) {
    const csv = [];
    for (let i = 0; i < lines.length; ++i) {
        const verdict = verdicts[i];
        run.valid += verdict.valid ? 1 : 0;
        csv.push(csvRecord(lines[i], verdict));
        if (run.lines + i < TABLE_ROWS) {
            // The table shows "-" where the CSV's field is empty, as tarvido-cli --check prints.
            const fields = [lines[i], verdict.valid ? "valid" : "invalid", verdict.kind ?? "-",
                verdict.normal ?? "-", verdict.reason ?? "-"];
            const row = document.createElement("tr");
            row.className = verdict.valid ? "valid" : "invalid";
            for (const field of fields) {
                row.appendChild(document.createElement("td")).textContent = field;
            }
            table.tBodies[0].appendChild(row);
        }
    }
    run.lines += lines.length;
    // Each slice's CSV is encoded as it comes, so that the download costs nothing more.
    run.csv.push(new Blob([csv.join("\r\n") + "\r\n"]));
}

function showRunning(running) {
    table.setAttribute("aria-busy", String(running));
    progress.hidden = !running;
    byId("check-stop").disabled = !running;
    byId("check-copy").disabled = byId("check-download").disabled = running || run.lines === 0;
}

function finishCheck(stopped) {
    const invalid = run.lines - run.valid;
    summary.textContent = `${run.valid} valid, ${invalid} invalid`;
    const notes = [];
    if (stopped) {
        notes.push(`Stopped after ${run.lines} lines; the counts and the CSV hold those.`);
    }
    if (run.lines > TABLE_ROWS) {
        notes.push(`The table shows the first ${TABLE_ROWS} of ${run.lines} lines; the CSV holds them all.`);
    }
    note.textContent = notes.join(" ");
    showRunning(false);
    run.done = true;
}

function checkSlices(thisRun) {
    if (run !== thisRun || run.done) {
        return;
    }
    const started = performance.now();
    do {
        const lines = nextLines(run);
        if (lines.length === 0) {
            finishCheck(false);
            return;
        }
        addVerdicts(lines, checkIds(lines, { strict: run.strict }));
    } while (performance.now() - started < SLICE_MILLISECONDS);
    progress.value = run.position / run.text.length;
    note.textContent = `Checking: ${run.lines} lines so far\u2026`;
    setTimeout(checkSlices, 0, thisRun);
}

byId("check-run").addEventListener("click", () => {
    run = {
        text: heldList ?? listBox.value,
        strict: byId("check-strict").checked,
        position: 0,
        lines: 0,
        valid: 0,
        csv: [new Blob([CSV_HEADER])],
        done: false,
    };
    table.tBodies[0].replaceChildren();
    summary.textContent = "";
    note.textContent = "";
    progress.value = 0;
    showRunning(true);
    checkSlices(run);
});

byId("check-stop").addEventListener("click", () => {
    if (run && !run.done) {
        finishCheck(true);
    }
});

byId("check-copy").addEventListener("click", async () => {
    // What a spreadsheet takes from the clipboard: the same text, without the byte-order mark.
    const csv = new Blob(run.csv, { type: "text/plain" });
    try {
        if (typeof ClipboardItem === "function") {
            await navigator.clipboard.write([new ClipboardItem({ "text/plain": csv })]);
        } else {
            await navigator.clipboard.writeText(await csv.text());
        }
        note.textContent = "CSV copied.";
    } catch {
        note.textContent = "This browser did not allow copying; use Download CSV.";
    }
});

byId("check-download").addEventListener("click", () => {
    // A blob: address lives in this page only; nothing goes over a network. The byte-order mark
    // tells a spreadsheet that the file is UTF-8.
    const link = document.createElement("a");
    link.href = URL.createObjectURL(
        new Blob([BYTE_ORDER_MARK, ...run.csv], { type: "text/csv;charset=utf-8" }));
    link.download = "tarvido-check.csv";
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
});

// --- Generate ------------------------------------------------------------------------------

const LARGEST_COUNT = 100000;

byId("generate-run").addEventListener("click", () => {
    const status = byId("generate-status");
    const output = byId("generate-output");
    const countText = byId("generate-count").value.trim();
    const seedText = byId("generate-seed").value.trim();
    const count = /^[0-9]+$/.test(countText) ? Number(countText) : NaN;
    // A refused request leaves no list behind that might pass for its answer.
    if (!(count <= LARGEST_COUNT)) {
        status.textContent = `How many: a whole number from 0 to ${LARGEST_COUNT}.`;
        output.textContent = "";
        return;
    }
    let seed;
    if (seedText !== "") {
        seed = /^[0-9]+$/.test(seedText) ? BigInt(seedText) : -1n;
        if (seed < 0n || seed >= 1n << 64n) {
            status.textContent = "Seed: a whole number from 0 to 18446744073709551615, or nothing.";
            output.textContent = "";
            return;
        }
    }
    const ids = generateIds(count, { kind: byId("generate-kind").value, seed });
    output.textContent = ids.length > 0 ? ids.join("\n") + "\n" : "";
    status.textContent = `${ids.length} generated` + (seed === undefined ? "" : ` from seed ${seed}`);
});

// For anyone who drives the page: its controls work from here on.
document.documentElement.dataset.ready = "true";
