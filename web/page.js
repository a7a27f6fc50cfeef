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

// Lines as tarvido-cli reads them: LF ends a line, a CR before it is dropped, and a last line
// without LF still counts.
function linesOf(text) {
    const lines = text.split("\n");
    if (lines[lines.length - 1] === "") {
        lines.pop();
    }
    return lines.map((line) => (line.endsWith("\r") ? line.slice(0, -1) : line));
}

// A CSV field, quoted where it must be.
function csvField(text) {
    return /[",\r\n]/.test(text) ? '"' + text.replaceAll('"', '""') + '"' : text;
}

// The identifier as typed goes into the CSV too; one that a spreadsheet would take for a
// formula gets a leading apostrophe.
function csvIdentifier(text) {
    return csvField(/^[=+\-@\t\r]/.test(text) ? "'" + text : text);
}

let checkedCsv = "";

function showVerdicts(ids, verdicts) {
    const rows = document.createDocumentFragment();
    const csv = ["id,verdict,kind,normal,reason"];
    let valid = 0;
    verdicts.forEach((verdict, i) => {
        const fields = [
            ids[i],
            verdict.valid ? "valid" : "invalid",
            verdict.kind ?? "-",
            verdict.normal ?? "-",
            verdict.reason ?? "-",
        ];
        const row = document.createElement("tr");
        row.className = verdict.valid ? "valid" : "invalid";
        for (const field of fields) {
            row.appendChild(document.createElement("td")).textContent = field;
        }
        rows.appendChild(row);
        csv.push([csvIdentifier(fields[0]), ...fields.slice(1).map(csvField)].join(","));
        valid += verdict.valid ? 1 : 0;
    });
    byId("check-output").tBodies[0].replaceChildren(rows);
    byId("check-summary").textContent =
        `${valid} valid, ${verdicts.length - valid} invalid`;
    checkedCsv = csv.join("\r\n") + "\r\n";
    byId("check-copy").disabled = byId("check-download").disabled = verdicts.length === 0;
}

byId("check-run").addEventListener("click", () => {
    const ids = linesOf(byId("check-input").value);
    showVerdicts(ids, checkIds(ids, { strict: byId("check-strict").checked }));
});

byId("check-copy").addEventListener("click", async () => {
    const summary = byId("check-summary");
    try {
        await navigator.clipboard.writeText(checkedCsv);
        summary.textContent += " (CSV copied)";
    } catch {
        summary.textContent += " (this browser did not allow copying; use Download CSV)";
    }
});

byId("check-download").addEventListener("click", () => {
    // A blob: address lives in this page only; nothing goes over a network.
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([checkedCsv], { type: "text/csv" }));
    link.download = "tarvido-check.csv";
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
});

const LARGEST_COUNT = 100000;

byId("generate-run").addEventListener("click", () => {
    const status = byId("generate-status");
    const countText = byId("generate-count").value.trim();
    const seedText = byId("generate-seed").value.trim();
    const count = /^[0-9]+$/.test(countText) ? Number(countText) : NaN;
    if (!(count <= LARGEST_COUNT)) {
        status.textContent = `How many: a whole number from 0 to ${LARGEST_COUNT}.`;
        return;
    }
    let seed;
    if (seedText !== "") {
        seed = /^[0-9]+$/.test(seedText) ? BigInt(seedText) : -1n;
        if (seed < 0n || seed >= 1n << 64n) {
            status.textContent = "Seed: a whole number from 0 to 18446744073709551615, or nothing.";
            return;
        }
    }
    const ids = generateIds(count, { kind: byId("generate-kind").value, seed });
    byId("generate-output").textContent = ids.length > 0 ? ids.join("\n") + "\n" : "";
    status.textContent = `${ids.length} generated` + (seed === undefined ? "" : ` from seed ${seed}`);
});

// For anyone who drives the page: its controls work from here on.
document.documentElement.dataset.ready = "true";
