#!/usr/bin/python3
"""The one-file page in headless Chromium, driven over the DevTools protocol: opened from disk
with the network switched off, it must give the window's answers, tarvido-cli's verdicts and
generated identifiers, check a million pasted lines without freezing, write a CSV that a ';'
spreadsheet splits into cells and never takes for formulas, fit a phone's width, say what it
needs without WebAssembly or JavaScript, and make no network request at all. The npm package,
bundled with esbuild's defaults, must run in the same browser.

    page_test.py --page tarvido-3.0.html --cli tarvido-cli --package PACKAGE_DIR
                 [--screenshot FILE.png]
"""
import argparse
import base64
import csv
import io
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"Test failed: {message}", flush=True)
    return condition


# --- Chromium over the DevTools protocol -----------------------------------------------------

connection = None
last_id = 0
events = []  # every event that Chromium sent, in order


def start_browser(profile):
    command = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-default-apps", "--disable-extensions", f"--user-data-dir={profile}",
               "--remote-debugging-port=0", "about:blank"]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
    # Chromium leaves files in its temporary folder even when it ends well: it gets one inside
    # the profile, which goes with the test.
    temporary = os.path.join(profile, "tmp")
    os.mkdir(temporary)
    browser = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True,
                               env=dict(os.environ, TMPDIR=temporary))
    port_file = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + 60
    while not (os.path.exists(port_file) and open(port_file).read().split()):
        if time.monotonic() > deadline:
            raise RuntimeError("Chromium did not open its DevTools port")
        time.sleep(0.1)
    port = open(port_file).read().split()[0]
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=30) as reply:
        target = next(t for t in json.load(reply) if t["type"] == "page")
    global connection
    connection = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=60,
                                             suppress_origin=True)
    return browser


def send(method, **params):
    global last_id
    last_id += 1
    connection.send(json.dumps({"id": last_id, "method": method, "params": params}))
    while True:
        message = json.loads(connection.recv())
        if "method" in message:
            events.append(message)
        elif message.get("id") == last_id:
            if "error" in message:
                raise RuntimeError(f"{method}: {message['error']}")
            return message.get("result", {})


def evaluate(expression):
    result = send("Runtime.evaluate", expression=expression, returnByValue=True,
                  awaitPromise=True)
    if "exceptionDetails" in result:
        raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
    return result["result"].get("value")


def wait_for(expression, seconds=30):
    deadline = time.monotonic() + seconds
    while not evaluate(expression):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def press(key, code, key_code, text=None):
    down = dict(type="keyDown", key=key, code=code, windowsVirtualKeyCode=key_code)
    if text is not None:
        down["text"] = text
    send("Input.dispatchKeyEvent", **down)
    send("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
         windowsVirtualKeyCode=key_code)


def type_text(text):
    for character in text:
        if character.isdigit():
            press(character, f"Digit{character}", ord(character), character)
        else:
            press(character, f"Key{character.upper()}", ord(character.upper()), character)


def tab_to(element_id, limit=40):
    """Moves the focus with Tab alone until it reaches the element."""
    for _ in range(limit):
        if evaluate("document.activeElement && document.activeElement.id") == element_id:
            return True
        press("Tab", "Tab", 9)
    return False


def click(element_id):
    box = evaluate(f"""(() => {{ const e = document.getElementById('{element_id}');
        e.scrollIntoView({{block: 'center'}}); const r = e.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2]; }})()""")
    for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
        send("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left",
             buttons=buttons, clickCount=1)


def set_value(element_id, value):
    evaluate(f"document.getElementById('{element_id}').value = {json.dumps(value)}")


def value_of(element_id):
    return evaluate(f"document.getElementById('{element_id}').value")


def run_cli(cli, arguments, text=""):
    result = subprocess.run([cli, *arguments], input=text.encode(), capture_output=True,
                            env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=60)
    return result.stdout.decode()


# --- The checks ------------------------------------------------------------------------------


def check_window_job():
    """The window's job, from the keyboard and with the mouse."""
    check(tab_to("entry"), "Tab never reached the input box")
    check(value_of("output") == "by ivlo", f"output box at start: {value_of('output')!r}")
    type_text("12345678")
    press("Enter", "Enter", 13, "\r")
    check(value_of("output") == "12345678 Z", f"12345678 and Enter: {value_of('output')!r}")
    check(value_of("entry") == "12345678", f"the input after a letter: {value_of('entry')!r}")
    cases = [  # entry, output, input afterwards
        ("12345", "ocho (o siete) d\u00edgitos! :P", "12345"),
        ("1234567x", "s\u00f3lo n\u00fameros :(", ""),
        ("", "ocho (o siete) d\u00edgitos! :P", ""),
        ("$BC614E", "$BC614E Z", "$BC614E"),
        ("-1234567", "-1234567 L", "-1234567"),
        ("1234567\u00e9", "s\u00f3lo n\u00fameros :(", ""),
    ]
    for entry, output, left in cases:
        set_value("entry", entry)
        click("nif")
        check(value_of("output") == output, f"NIF on {entry!r}: output {value_of('output')!r}")
        check(value_of("entry") == left, f"NIF on {entry!r}: input {value_of('entry')!r}")


TABLE_ROWS = """[...document.querySelectorAll('#check-output tbody tr')].map(
    row => [...row.cells].map(cell => cell.textContent))"""
CHECK_DONE = """document.getElementById('check-output').getAttribute('aria-busy') === 'false'"""
SUMMARY = "document.getElementById('check-summary').textContent"
FORMULA_START = re.compile(r"[\s\u00a0]*[=+\-@\uff1d\uff0b\uff0d\uff20]|[\t\r\n]")


def download_csv(downloads):
    """Clicks Download CSV and gives the file's text, checked for its byte-order mark."""
    saved = os.path.join(downloads, "tarvido-check.csv")
    if os.path.exists(saved):
        os.remove(saved)
    send("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    click("check-download")
    deadline = time.monotonic() + 60
    while not os.path.exists(saved) and time.monotonic() < deadline:
        time.sleep(0.1)
    if not check(os.path.exists(saved), "Download CSV saved no file"):
        return None
    with open(saved, "rb") as saved_file:
        data = saved_file.read()
    os.remove(saved)
    check(data.startswith(b"\xef\xbb\xbf"), "the CSV has no UTF-8 byte-order mark")
    return data[3:].decode("utf-8")


def csv_rows(text):
    """The CSV's records as a ';' spreadsheet splits them; each must have five fields, none a
    formula."""
    check(text.endswith("\r\n"), "the CSV does not end with CRLF")
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=";"))
    wrong = [row for row in rows if len(row) != 5][:3]
    check(wrong == [], f"CSV records without five fields: {wrong}")
    formulas = [field for row in rows for field in row if FORMULA_START.match(field)][:3]
    check(formulas == [], f"CSV fields that a spreadsheet takes for a formula: {formulas}")
    return rows


def check_check(cli, downloads):
    ids = ["12345678Z", "x-2482300-w", "B1234567D", "12345678A", "", "1.234.567-l",
           "12345678\u00a0z", "1234\u20135678Z", "K1234567L", "\u4e2d1234567L", "ES B12345674",
           "1" * 300]
    text = "\n".join(ids) + "\n"
    check(tab_to("check-input"), "Tab never reached the list box")
    send("Input.insertText", text=text)
    check(value_of("check-input") == text, "the pasted list differs in the list box")
    for strict in (False, True):
        if strict:
            check(tab_to("check-strict"), "Tab never reached the strict box")
            press(" ", "Space", 32, " ")
            check(evaluate("document.getElementById('check-strict').checked"),
                  "Space did not tick the strict box")
        check(tab_to("check-run"), "Tab never reached the Check button")
        press("Enter", "Enter", 13, "\r")
        check(wait_for(CHECK_DONE), "the check never ended")
        rows = evaluate(TABLE_ROWS)
        expected = run_cli(cli, ["--check", "--strict"] if strict else ["--check"], text)
        expected = [line.split("\t") for line in expected.splitlines()]
        check(rows == [[id_, *fields] for id_, fields in zip(ids, expected)],
              f"strict={strict}: the table {rows} is not the command line's {expected}")
        valid = sum(1 for fields in expected if fields[0] == "valid")
        summary = evaluate("document.getElementById('check-summary').textContent")
        check(summary == f"{valid} valid, {len(ids) - valid} invalid",
              f"strict={strict}: summary {summary!r}")

    # The long identifier scrolls inside the table's box; the page itself does not scroll.
    widths = evaluate("""[document.documentElement.scrollWidth, window.innerWidth,
        document.querySelector('.scroll').scrollWidth, document.querySelector('.scroll').clientWidth]""")
    check(widths[0] <= widths[1] and widths[2] > widths[3],
          f"page {widths[0]} wide in a {widths[1]} window, table {widths[2]} in a {widths[3]} box")

    # Fields that a ';' spreadsheet would split or take for formulas stay single text cells.
    hostile = ["x;=1+1;", "=cmd|' /C calc'!A0", '"quoted"', "a,b", "-12345678Z", "@SUM(1)",
               "+1", " =1", "\t=1", "12345678Z"]
    set_value("check-input", "\n".join(hostile))
    evaluate("document.getElementById('check-strict').checked = true")
    click("check-run")
    check(wait_for(CHECK_DONE), "the check never ended")
    text = download_csv(downloads)
    if text is not None:
        rows = csv_rows(text)
        expected = run_cli(cli, ["--check", "--column=id", "--delimiter=;", "--strict"],
                           "id\n" + "\n".join(csv_quoted(h) for h in hostile) + "\n")
        expected = [row[1:] for row in csv.reader(io.StringIO(expected), delimiter=";")]
        check(rows[0] == ["id", "check", "kind", "normal", "reason"], f"the CSV's header: {rows[0]}")
        check([row[1:] for row in rows] == expected,
              f"the CSV's verdicts {rows} are not tarvido-cli --column's {expected}")
        ids = [row[0].removeprefix("'") if FORMULA_START.match(row[0].removeprefix("'")) else row[0]
               for row in rows[1:]]
        check(ids == hostile, f"the CSV's identifiers: {ids}")
    # Copying, allowed or not, says so once, however often it is clicked.
    for _ in range(3):
        click("check-copy")
    wait_for("document.getElementById('check-note').textContent !== ''")
    note = evaluate("document.getElementById('check-note').textContent")
    check(note.count("CSV") == 1, f"the note after three copies: {note!r}")


def csv_quoted(text):
    return '"' + text.replace('"', '""') + '"'


def check_generate(cli):
    for count, kind, seed in (("25", "entity", "18446744073709551615"), ("7", "nie", "42")):
        set_value("generate-count", count)
        set_value("generate-kind", kind)
        set_value("generate-seed", seed)
        click("generate-run")
        shown = evaluate("document.getElementById('generate-output').textContent")
        expected = run_cli(cli, [f"--generate={count}", f"--kind={kind}", f"--seed={seed}"])
        check(shown == expected, f"generated {count} {kind} from {seed}: {shown!r}, not {expected!r}")
    for count, seed in (("5", "18446744073709551616"), ("5", "-1"), ("x", ""), ("100001", "")):
        set_value("generate-count", "3")
        set_value("generate-seed", "1")
        click("generate-run")
        set_value("generate-count", count)
        set_value("generate-seed", seed)
        click("generate-run")
        status = evaluate("document.getElementById('generate-status').textContent")
        check(status.startswith(("Seed:", "How many:")), f"count {count}, seed {seed}: {status!r}")
        shown = evaluate("document.getElementById('generate-output').textContent")
        check(shown == "", f"count {count}, seed {seed}: the list before stays: {shown!r}")


def check_large_paste(cli, downloads):
    """A million pasted lines: checked in slices while the page answers clicks, with the counts
    right and every line in the CSV, though the table shows only the first rows."""
    block = ["12345678Z", "x-2482300-w", "12345678A", "", "B1234567D", "x;=1+1;", "=1+2",
             "ES B12345674", "K1234567L", "1234"]
    repeats = 100000
    expected = run_cli(cli, ["--check"], "\n".join(block) + "\n").splitlines()
    valid = sum(1 for line in expected if line.startswith("valid")) * repeats
    total = len(block) * repeats
    # A paste as the browser hands it to the page.
    evaluate(f"""{{ document.getElementById('check-strict').checked = false;
        const list = new DataTransfer();
        list.setData('text/plain', {json.dumps(chr(10).join(block))}.concat('\\n').repeat({repeats}));
        document.getElementById('check-input').dispatchEvent(new ClipboardEvent('paste',
            {{clipboardData: list, bubbles: true, cancelable: true}})) }}""")
    held = evaluate("document.getElementById('check-held').textContent")
    check(held.startswith(f"{total} lines are held"), f"after a paste of a million lines: {held!r}")
    evaluate("""window.longTasks = [];
        new PerformanceObserver(list => longTasks.push(...list.getEntries().map(
            e => [e.startTime, e.duration]))).observe({type: 'longtask'})""")
    started = evaluate("performance.now()")
    click("check-run")
    # While it runs, the window's job still answers.
    set_value("entry", "1234567")
    click("nif")
    answered = evaluate("""[document.getElementById('output').value,
        document.getElementById('check-output').getAttribute('aria-busy')]""")
    check(answered == ["1234567 L", "true"], f"NIF during a long check: {answered}")
    check(wait_for(CHECK_DONE, 300), "the check of a million lines never ended")
    seconds = (evaluate("performance.now()") - started) / 1000
    summary = evaluate(SUMMARY)
    check(summary == f"{valid} valid, {total - valid} invalid", f"a million lines: {summary!r}")
    rows = evaluate("document.querySelectorAll('#check-output tbody tr').length")
    check(rows == 200, f"a million lines: {rows} rows in the table")
    longest = evaluate(f"Math.max(0, ...longTasks.filter(t => t[0] >= {started}).map(t => t[1]))")
    print(f"web.page: {total} lines checked in {seconds:.2f} s, longest task {longest:.0f} ms",
          flush=True)
    # The aim is no task over 200 ms, which this machine meets with room to spare; the test
    # allows far more, so that a loaded machine passes, and still fails a page that freezes.
    check(longest < 1000, f"a million lines: a task of {longest:.0f} ms froze the page")
    text = download_csv(downloads)
    if text is not None:
        records = csv_rows(text)
        check(len(records) == total + 1, f"the CSV of a million lines has {len(records)} records")
        check(text.count("\r\n") == total + 1, "the CSV of a million lines is not one line each")
        counted = sum(1 for record in records[1:] if record[1] == "valid")
        check(counted == valid, f"the CSV counts {counted} valid lines, not {valid}")
    # Stop ends a check at once, with the counts and the CSV of what it checked.
    click("check-run")
    click("check-stop")
    check(wait_for(CHECK_DONE), "Stop did not end the check")
    note = evaluate("document.getElementById('check-note').textContent")
    stopped = re.match(r"Stopped after (\d+) lines", note)
    if check(stopped and int(stopped[1]) < total, f"after Stop: {note!r}"):
        numbers = [int(n) for n in re.findall(r"\d+", evaluate(SUMMARY))]
        check(sum(numbers) == int(stopped[1]), f"after Stop the counts are {numbers}")
    # Typing in the box drops the held lines.
    click("check-input")
    send("Input.insertText", text="12345678Z")
    click("check-run")
    check(wait_for(CHECK_DONE), "the check after typing never ended")
    summary = evaluate(SUMMARY)
    check(summary == "1 valid, 0 invalid", f"after typing over a held list: {summary!r}")
    # A dropped file is the list: a small one goes into the box, where typing would go on.
    evaluate("""{ const files = new DataTransfer();
        files.items.add(new File(['K1234567L\\n12345678A\\n'], 'ids.txt', {type: 'text/plain'}));
        document.getElementById('check-input').dispatchEvent(new DragEvent('drop',
            {dataTransfer: files, bubbles: true, cancelable: true})) }""")
    check(wait_for("document.getElementById('check-input').value === 'K1234567L\\n12345678A\\n'"),
          "a dropped file did not become the list")
    click("check-run")
    check(wait_for(CHECK_DONE), "the check of a dropped file never ended")
    summary = evaluate(SUMMARY)
    check(summary == "1 valid, 1 invalid", f"after a dropped file: {summary!r}")


def check_phone_width():
    """At 320 px every control has room to be used, and the strict box stays by its text."""
    send("Emulation.setDeviceMetricsOverride", width=320, height=900, deviceScaleFactor=1,
         mobile=True)
    narrow = evaluate("""[...document.querySelectorAll('input, select, textarea, button')]
        .map(e => e.type === 'checkbox' ? e.labels[0] : e)
        .filter(e => e.getBoundingClientRect().width < 40).map(e => e.id || e.htmlFor || e.textContent)""")
    check(narrow == [], f"controls narrower than 40 px at 320 px: {narrow}")
    tick = evaluate("""(() => { const box = document.getElementById('check-strict').getBoundingClientRect();
        const text = document.querySelector('.tick span').getClientRects()[0];
        return box.bottom > text.top && box.top < text.bottom && box.right <= text.left; })()""")
    check(tick, "at 320 px the strict box is not beside the start of its text")
    width = evaluate("[document.documentElement.scrollWidth, window.innerWidth]")
    check(width[0] <= width[1], f"at 320 px the page is {width[0]} px wide")
    send("Emulation.setDeviceMetricsOverride", width=420, height=900, deviceScaleFactor=1,
         mobile=True)


def check_without(page_url, what):
    """Without WebAssembly, or without JavaScript, the page says what it needs."""
    if what == "WebAssembly":
        script = send("Page.addScriptToEvaluateOnNewDocument", source="delete globalThis.WebAssembly")
    else:
        send("Emulation.setScriptExecutionDisabled", value=True)
    send("Page.navigate", url=page_url)
    wait_for("document.readyState === 'complete'")
    shown = evaluate("""[...document.querySelectorAll('.needs')]
        .filter(e => e.getClientRects().length > 0).map(e => e.textContent).join(' ')""")
    check(f"needs {what}" in shown, f"without {what} the page says {shown!r}")
    if what == "WebAssembly":
        send("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])
    else:
        send("Emulation.setScriptExecutionDisabled", value=False)


def check_bundle(package, profile):
    """The package bundled with esbuild's defaults, as a web site would, runs in the browser."""
    work = os.path.join(profile, "bundle")
    os.makedirs(os.path.join(work, "node_modules"))
    os.symlink(package, os.path.join(work, "node_modules", "tarvido"))
    with open(os.path.join(work, "app.js"), "w") as app:
        app.write('import { checkId, generateIds } from "tarvido";\n'
                  'window.answer = [checkId("x-2482300-w").normal, '
                  'generateIds(3, { kind: "nie", seed: 42 })];\n')
    with open(os.path.join(work, "index.html"), "w") as page:
        page.write('<!DOCTYPE html><script src="bundle.js"></script>\n')
    built = subprocess.run(["esbuild", "app.js", "--bundle", "--outfile=bundle.js"], cwd=work,
                           capture_output=True, text=True, timeout=60)
    if not check(built.returncode == 0, f"esbuild could not bundle the package: {built.stderr}"):
        return
    send("Page.navigate", url="file://" + os.path.join(work, "index.html"))
    wait_for("document.readyState === 'complete'")
    answer = evaluate("window.answer")
    check(answer == ["X2482300W", ["X8120406A", "Y3494824B", "X7741450H"]],
          f"the bundled package in the browser gave {answer}")


def check_labels():
    unlabelled = evaluate("""[...document.querySelectorAll('input, select, textarea')]
        .filter(e => e.labels.length === 0 && !e.getAttribute('aria-label')).map(e => e.id)""")
    check(unlabelled == [], f"controls without a label: {unlabelled}")


def take_screenshot(path):
    """The page in use, on a desktop's width, for the README."""
    send("Emulation.setDeviceMetricsOverride", width=760, height=1290, deviceScaleFactor=1,
         mobile=False)
    set_value("entry", "12345678")
    click("nif")
    evaluate("document.getElementById('check-strict').checked = false")
    set_value("check-input", "12345678Z\nx-2482300-w\nB-1234567-5\nes 1.234.567-l\n")
    click("check-run")
    wait_for(CHECK_DONE)
    for element_id, value in (("generate-count", "4"), ("generate-kind", "entity"),
                              ("generate-seed", "42")):
        set_value(element_id, value)
    click("generate-run")
    evaluate("window.scrollTo(0, 0); document.activeElement.blur()")
    image = send("Page.captureScreenshot", format="png")["data"]
    with open(path, "wb") as picture:
        picture.write(base64.b64decode(image))


def network_requests(page_url):
    """What the page asked for besides itself, and what it blocked."""
    asked = [e["params"]["request"]["url"] for e in events
             if e["method"] == "Network.requestWillBeSent"]
    return [url for url in asked if url != page_url and not url.startswith("blob:")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--package", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    page = os.path.abspath(args.page)
    size = os.path.getsize(page)
    check(size <= 64 * 1024, f"the page is {size} bytes, more than 64 KB")
    page_url = "file://" + page

    profile = tempfile.mkdtemp(prefix="tarvido-page-chromium.")
    browser = None
    try:
        browser = start_browser(profile)
        for domain in ("Page", "Network", "Runtime", "Log"):
            send(f"{domain}.enable")
        send("Network.emulateNetworkConditions", offline=True, latency=0,
             downloadThroughput=0, uploadThroughput=0)
        send("Emulation.setDeviceMetricsOverride", width=420, height=900, deviceScaleFactor=1,
             mobile=True)
        send("Page.navigate", url=page_url)
        if not check(wait_for("document.documentElement.dataset.ready === 'true'"),
                     "the page never became ready"):
            return 1
        check_window_job()
        check_check(args.cli, profile)
        check_generate(args.cli)
        check_labels()
        check_large_paste(args.cli, profile)
        check_phone_width()
        if args.screenshot:
            take_screenshot(args.screenshot)

        requests = network_requests(page_url)
        check(requests == [], f"the page asked the network for {requests}")
        problems = [e["params"] for e in events if e["method"] == "Runtime.exceptionThrown" or
                    (e["method"] == "Log.entryAdded" and e["params"]["entry"]["level"] == "error")]
        check(problems == [], f"errors in the page: {problems}")
        # Nothing could go out even if the page tried: its policy refuses every connection.
        refused = evaluate("""new Promise(done => {
            document.addEventListener('securitypolicyviolation',
                e => done(e.violatedDirective), {once: true});
            fetch('http://127.0.0.1:9/').catch(() => {});
        })""")
        check(refused == "connect-src", f"a fetch from the page was not refused by its policy: {refused}")
        for what in ("WebAssembly", "JavaScript"):
            check_without(page_url, what)
        check_bundle(os.path.abspath(args.package), profile)
    finally:
        if browser:
            connection.close()
            os.killpg(browser.pid, signal.SIGKILL)
            browser.wait()
        shutil.rmtree(profile, ignore_errors=True)
    print(f"web.page: {len(failures)} failed", flush=True)
    return 1 if failures else 0


sys.exit(main())
