// Puts the WebAssembly module into the package's index.js and into the one-file page.
//   node assemble.mjs MODULE.wasm VERSION LICENSE OUT_DIR
// Writes OUT_DIR/package/ (index.js, index.d.ts, package.json, README.md, LICENSE) and
// OUT_DIR/tarvido-VERSION.html. The same inputs give the same bytes.
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const [wasmPath, version, licensePath, outDir] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const source = (name) => readFileSync(join(here, name), "utf8");
// npm wants three parts.
const npmVersion = version.split(".").length === 2 ? `${version}.0` : version;

function fill(template, values) {
    return template.replace(/@([A-Z_0-9]+)@/g, (whole, name) => {
        if (!(name in values)) {
            throw new Error(`assemble.mjs: no value for ${whole}`);
        }
        return values[name];
    });
}

const library = fill(source("tarvido.js"), {
    WASM_BASE64: readFileSync(wasmPath).toString("base64"),
});

const packageDir = join(outDir, "package");
mkdirSync(packageDir, { recursive: true });
writeFileSync(join(packageDir, "index.js"), library);
writeFileSync(join(packageDir, "index.d.ts"), source("index.d.ts"));
writeFileSync(join(packageDir, "package.json"), fill(source("package.json.in"), { NPM_VERSION: npmVersion }));
writeFileSync(join(packageDir, "README.md"), source("README.md"));
writeFileSync(join(packageDir, "LICENSE"), readFileSync(licensePath));

// The page allows its own inline style and script by their hashes, WebAssembly, and nothing
// else: no connection, no image, no form target, nothing from anywhere.
const script = library + "\n" + source("page.js");
const guard = source("page_guard.js");
const style = source("page.css");
const hash = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
const csp = [
    "default-src 'none'",
    `script-src ${hash(guard)} ${hash(script)} 'wasm-unsafe-eval'`,
    `style-src ${hash(style)}`,
    "connect-src 'none'",
    "img-src 'none'",
    "form-action 'none'",
    "base-uri 'none'",
].join("; ");
if (script.includes("</script") || guard.includes("</script")) {
    throw new Error("assemble.mjs: the script would end the page's script element");
}
const page = fill(source("page.html.in"), {
    CSP: csp, STYLE: style, GUARD: guard, SCRIPT: script, VERSION: version,
});
writeFileSync(join(outDir, `tarvido-${version}.html`), page);
