#!/usr/bin/python3
"""`make run` for real, in a terminal of its own, stopped with Ctrl-C.

browser: without a display. Opens the printed address in headless Chromium over the DevTools
protocol, types into the window through the page, and reads the window's texts back inside the
run's own Wine prefix. display: with one, the window opens there.

    run_test.py browser|display --run scripts/run.sh --exe tarvido.exe --peek peek.exe
                --state DIR [--screenshot FILE.png]
"""
import argparse
import base64
import json
import os
import pty
import re
import select
import shutil
import signal
import socket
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


def wait_until(condition, seconds, interval=0.2):
    """Polls until condition() gives a true value, and returns it (or the last one)."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


# --- Processes -------------------------------------------------------------------------------


def process_table():
    """{pid: (ppid, state, start time, environment)} of every process that can be read."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
            with open(f"/proc/{entry}/environ", "rb") as environ:
                environment = environ.read().split(b"\0")
        except OSError:
            continue
        table[int(entry)] = (int(fields[1]), fields[0].decode(), fields[19], environment)
    return table


def prefix_markers(prefix):
    """The environment entries of Wine's processes for a prefix, and for the one that may be
    being built beside it."""
    return [b"WINEPREFIX=" + path.encode() for path in (prefix, prefix + ".new")]


def prefix_processes(prefix):
    """The live processes that Wine started for a prefix."""
    markers = prefix_markers(prefix)
    return sorted(pid for pid, (_, state, _, env) in process_table().items()
                  if state != "Z" and any(marker in env for marker in markers))


def run_processes(script_pid, prefix):
    """{pid: start time} of the live processes of a run: the script's descendants, and every
    process that Wine started for the run's prefix (the Wine server leaves the tree)."""
    table = process_table()
    markers = prefix_markers(prefix)
    found = {pid for pid, (_, _, _, env) in table.items()
             if any(marker in env for marker in markers)}
    found.add(script_pid)
    grew = True
    while grew:
        children = {pid for pid, (ppid, _, _, _) in table.items() if ppid in found}
        grew = not children <= found
        found |= children
    return {pid: table[pid][2] for pid in found if pid in table and table[pid][1] != "Z"}


def still_running(processes):
    table = process_table()
    return [pid for pid, start in processes.items()
            if pid in table and table[pid][2] == start and table[pid][1] != "Z"]


def unix_listeners(pids):
    """The paths of the UNIX sockets that one of pids listens on ("@..." for abstract ones)."""
    output = subprocess.run(["ss", "-H", "-l", "-n", "-x", "-p"], capture_output=True,
                            text=True, timeout=30, check=True).stdout
    return [line.split()[4] for line in output.splitlines()
            if {int(pid) for pid in re.findall(r"pid=(\d+)", line)} & set(pids)]


def listening_sockets(pids):
    """(protocol, local address) of every TCP or UDP socket that one of pids listens on."""
    output = subprocess.run(["ss", "-H", "-l", "-n", "-t", "-u", "-p"], capture_output=True,
                            text=True, timeout=30, check=True).stdout
    sockets = []
    for line in output.splitlines():
        owners = {int(pid) for pid in re.findall(r"pid=(\d+)", line)}
        if owners & set(pids):
            fields = line.split()
            sockets.append((fields[0], fields[4]))
    return sockets


# --- The run in its own terminal -------------------------------------------------------------


def start_in_terminal(command, environment, folder=None):
    """Runs command as the foreground job of a new pseudo-terminal, as in a shell window."""
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            if folder:
                os.chdir(folder)
            os.execvpe(command[0], command, environment)
        finally:
            os._exit(127)
    return pid, terminal


terminal_output = bytearray()


def read_terminal(terminal, seconds=0.0):
    readable, _, _ = select.select([terminal], [], [], seconds)
    if readable:
        try:
            terminal_output.extend(os.read(terminal, 65536))
        except OSError:  # the run has ended and the terminal closed
            pass
    return terminal_output.decode(errors="replace")


def peek(peek_exe, wine_environment):
    """{index: (rectangle, has focus, text)} of the window's controls, read inside the prefix."""
    result = subprocess.run(["wine", peek_exe], env=wine_environment, capture_output=True,
                            timeout=60)
    controls = {}
    for line in result.stdout.decode("latin-1").splitlines():
        fields = line.rstrip("\r").split(" ", 7)
        if len(fields) >= 7 and fields[0] == "control":
            rect = tuple(int(value) for value in fields[2:6])
            controls[int(fields[1])] = (rect, fields[6] == "focus", "".join(fields[7:8]))
    return controls


def environment_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as environ:
        pairs = [item.split(b"=", 1) for item in environ.read().split(b"\0") if b"=" in item]
    return {key.decode(): value.decode() for key, value in pairs}


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().split(b"\0")
    except OSError:
        return []


# --- Chromium over the DevTools protocol -----------------------------------------------------

devtools = None
last_id = 0


def start_chromium(profile, temporary):
    command = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               f"--user-data-dir={profile}", "--remote-debugging-port=0", "--window-size=400,320",
               "about:blank"]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
    browser = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True,
                               env=dict(os.environ, TMPDIR=temporary))
    active_port = os.path.join(profile, "DevToolsActivePort")
    lines = wait_until(lambda: os.path.exists(active_port) and open(active_port).read().split(),
                       60)
    if not lines:
        raise RuntimeError("Chromium did not open its DevTools port")
    with urllib.request.urlopen(f"http://127.0.0.1:{lines[0]}/json/list", timeout=30) as reply:
        pages = [target for target in json.load(reply) if target["type"] == "page"]
    global devtools
    devtools = websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=60,
                                           suppress_origin=True)
    return browser


def stop_chromium(browser, temporary):
    """Lets Chromium end as it would when closed. Its temporary files, which it leaves even
    then, must be in the folder that it was given, which goes with the test."""
    left = [name for name in os.listdir(temporary) if name.startswith("org.chromium.")]
    check(left, f"Chromium's temporary files are not in {temporary}")
    devtools.close()
    os.killpg(browser.pid, signal.SIGTERM)
    try:
        browser.wait(timeout=30)
    except subprocess.TimeoutExpired:
        check(False, "Chromium did not end after SIGTERM")
        os.killpg(browser.pid, signal.SIGKILL)
        browser.wait()
    # Its helpers end with it.
    wait_until(lambda: not group_members(browser.pid), 10)
    for pid in group_members(browser.pid):
        os.kill(pid, signal.SIGKILL)


def group_members(group):
    return [pid for pid, (_, state, _, _) in process_table().items()
            if state != "Z" and pid_group(pid) == group]


def pid_group(pid):
    try:
        return os.getpgid(pid)
    except OSError:
        return None


def call(method, **params):
    global last_id
    last_id += 1
    devtools.send(json.dumps({"id": last_id, "method": method, "params": params}))
    while True:
        message = json.loads(devtools.recv())
        if message.get("id") == last_id:
            if "error" in message:
                raise RuntimeError(f"{method}: {message['error']}")
            return message.get("result", {})


# Runs in every page before its own scripts: notes each status message, and whether the page
# was ever connected, however briefly.
PAGE_WATCH = """
window.tarvidoSeen = {connected: false, statuses: []};
new MutationObserver(() => {
    const seen = window.tarvidoSeen;
    seen.connected ||= document.documentElement.classList.contains('noVNC_connected');
    const status = document.getElementById('noVNC_status');
    const text = status ? status.textContent : '';
    if (text && seen.statuses[seen.statuses.length - 1] !== text) {
        seen.statuses.push(text);
    }
}).observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
"""

PAGE_STATE = """(() => {
    const canvas = document.querySelector('#noVNC_container canvas');
    const box = canvas && canvas.getBoundingClientRect();
    return JSON.stringify({
        connected: document.documentElement.classList.contains('noVNC_connected'),
        everConnected: window.tarvidoSeen.connected,
        statuses: window.tarvidoSeen.statuses,
        asksPassword: !!document.querySelector('#noVNC_credentials_dlg.noVNC_open'),
        canvas: canvas && canvas.width ? [box.left, box.top, box.width, box.height,
                                          canvas.width, canvas.height] : null});
})()"""


SETTLED = """!document.querySelector('#noVNC_status.noVNC_open')
    && !!document.querySelector('#noVNC_control_bar_anchor.noVNC_idle')
    && document.getAnimations().length === 0"""


def page_state():
    result = call("Runtime.evaluate", expression=PAGE_STATE, returnByValue=True)
    return json.loads(result["result"].get("value") or "{}")


def open_page(url):
    call("Page.navigate", url=url)
    # The old page's state must not answer for the new one.
    wait_until(lambda: call("Runtime.evaluate", expression="document.readyState",
                            returnByValue=True)["result"].get("value") == "complete", 30)


def click_at(x, y):
    call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
    for kind, buttons in (("mousePressed", 1), ("mouseReleased", 0)):
        call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", buttons=buttons,
             clickCount=1)


def type_digits(digits):
    # noVNC reads key, code and text from each event to pick the key symbol.
    for digit in digits:
        key = dict(key=digit, code=f"Digit{digit}", windowsVirtualKeyCode=ord(digit))
        call("Input.dispatchKeyEvent", type="keyDown", text=digit, **key)
        call("Input.dispatchKeyEvent", type="keyUp", **key)


# --- The checks ------------------------------------------------------------------------------


def run_to_end(args, environment, command=None, seconds=120):
    """Runs the run script (or a command given) to its end, without a terminal. One that is
    still going after the time given is a failure, and is stopped as Ctrl-C would stop it."""
    command = command or ["bash", args.run, args.exe]
    process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        stdout, stderr = process.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        check(False, f"{command} still running after {seconds} s")
        os.killpg(process.pid, signal.SIGINT)
        stdout, stderr = process.communicate()
    return subprocess.CompletedProcess(command, process.returncode, stdout, stderr)


def check_taken_port(args, environment):
    """A fixed port that is taken stops the run with a clear message, and leaves nothing."""
    holder = socket.socket()
    holder.bind(("127.0.0.1", 0))
    holder.listen(1)
    taken = holder.getsockname()[1]
    temporary = environment["TMPDIR"]
    before = set(os.listdir(temporary))
    servers_before = set(private_servers(temporary))
    # Another user's run, which starts and ends servers of its own meanwhile, is none of ours.
    other_run = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)",
                                  "/tmp/tarvido-run.someone/vnc.sock"])
    try:
        result = run_to_end(args, dict(environment, TARVIDO_PORT=str(taken)))
        leftover = set(private_servers(temporary)) - servers_before
    finally:
        holder.close()
        other_run.kill()
        other_run.wait()
    check(result.returncode == 1, f"taken port: exit status {result.returncode}, expected 1")
    check(result.stderr.startswith(f"make run: port {taken} on 127.0.0.1 is taken"),
          f"taken port: unclear message {result.stderr!r}")
    left = {name for name in set(os.listdir(temporary)) - before
            if name.startswith("tarvido-run.")}
    check(not left, f"taken port: temporary folders left behind: {sorted(left)}")
    check(not leftover, f"taken port: processes left behind: {sorted(leftover)}")


def private_servers(temporary):
    """Processes that use the private folder of a run in the given temporary folder (the VNC
    server and the web server)."""
    marker = os.path.join(temporary, "tarvido-run.").encode()
    return [pid for pid in process_table()
            if any(marker in argument for argument in command_line(pid))]


def check_refused_settings(args, environment):
    """Settings that make no run: each stops at once with one line that says why."""
    cases = [(dict(TARVIDO_PORT=port), 2,
              f"make run: TARVIDO_PORT must be a port number from 1 to 65535, not '{port}'")
             for port in ("0", "65536", "99999", "08080", "-1", "80x", " 80")]
    # A display that no X server serves: Wine alone would fail without a word of why.
    cases.append((dict(DISPLAY=":987"), 1, "make run: cannot open the X display ':987' "
                  "(unset DISPLAY to see the window in a browser)"))
    for settings, expected_code, expected_message in cases:
        result = run_to_end(args, dict(environment, **settings))
        check(result.returncode == expected_code and result.stderr == expected_message + "\n"
              and not result.stdout,
              f"{settings}: exit status {result.returncode} (expected {expected_code}), "
              f"printed {result.stdout!r} {result.stderr!r} (expected {expected_message!r})")


def check_server_folder(prefix, state):
    """Wine's server keeps its folder in the run's state folder, never in /tmp."""
    try:
        with open(os.path.join(prefix, "wineserver")) as name_file:
            name = name_file.read().strip()
    except OSError as error:
        name = ""
        check(False, f"the prefix names no server folder: {error}")
    check(name and os.path.isdir(os.path.join(state, "tmp", name)),
          f"the Wine server's folder '{name}' is not in {state}/tmp")


def start_run(args, environment, folder=None):
    terminal_output.clear()
    return start_in_terminal(["bash", args.run, args.exe], environment, folder)


def find_window(args, script_pid, prefix):
    """The environment of the run's tarvido.exe, and its controls once all five are there."""
    # Wine names a Windows process by its program's path.
    tarvido = wait_until(lambda: [pid for pid in run_processes(script_pid, prefix)
                                  if (command_line(pid) or [b""])[0].endswith(b"tarvido.exe")],
                         120)
    if not check(tarvido, "tarvido.exe did not start in the run's prefix"):
        return None, None
    # The reader joins the run's Wine server and X display, as the program's own process did.
    wine_environment = dict(environment_of(tarvido[0]), WINEDEBUG="-all")
    controls = wait_until(lambda: (lambda c: len(c) == 5 and c)(peek(args.peek, wine_environment)),
                          60)
    check(controls, f"the window's five controls did not appear: {controls}")
    return wine_environment, controls


def ended_run(script_pid, terminal, exit_codes):
    """A test for wait_until: has the run ended? Its exit code goes into exit_codes."""
    def ended():
        read_terminal(terminal)
        pid, status = os.waitpid(script_pid, os.WNOHANG)
        if pid:
            exit_codes.append(os.waitstatus_to_exitcode(status))
        return exit_codes

    return ended


def check_stopped(processes, how):
    wait_until(lambda: not still_running(processes), 30)
    running = still_running(processes)
    check(not running, f"processes left running after {how}: {running}")


def check_nothing_of_prefix(prefix, how):
    """Once a run has ended, no process of its prefix may remain, not even for a moment."""
    left = prefix_processes(prefix)
    check(not left, f"Wine processes of {prefix} still there when the run ended ({how}): {left}")
    for pid in left:
        os.kill(pid, signal.SIGKILL)


def interrupt(script_pid, terminal, processes):
    """Types Ctrl-C into the run's terminal; gives the run's exit code, or None if it goes on.
    Every process of the run must end."""
    os.write(terminal, b"\x03")
    exit_codes = []
    check(wait_until(ended_run(script_pid, terminal, exit_codes), 60),
          "the run did not end after Ctrl-C")
    check_stopped(processes, "Ctrl-C")
    return exit_codes[0] if exit_codes else None


def stop_run(script_pid, terminal):
    """After a failed check: the run's own clean-up still stops what it started."""
    if os.waitpid(script_pid, os.WNOHANG)[0] == 0:
        os.kill(script_pid, signal.SIGTERM)
        os.waitpid(script_pid, 0)
    os.close(terminal)


SETUP_NOTICE = "make run: setting up Wine in "


def check_interrupted_setup(args, environment, prefix, moments):
    """Ctrl-C while the first run sets up its prefix, at each moment given (seconds after the
    notice): the run stops everything at once, and the next one sets the prefix up again (this
    function leaves the last one running)."""
    shutil.rmtree(os.path.abspath(args.state), ignore_errors=True)
    for seconds in moments:
        script_pid, terminal = start_run(args, environment)
        notice = wait_until(lambda: SETUP_NOTICE in read_terminal(terminal, 0.2), 60, 0)
        check(notice, f"no notice of the set-up; the terminal shows: {read_terminal(terminal)!r}")
        time.sleep(seconds)
        code = interrupt(script_pid, terminal, run_processes(script_pid, prefix))
        if code is None:
            stop_run(script_pid, terminal)
        else:
            os.close(terminal)
            check(code == 130, f"exit status after Ctrl-C {seconds} s into the set-up: {code}, "
                  "expected 130")
        check_nothing_of_prefix(prefix, f"Ctrl-C {seconds} s into the set-up")
    return start_run(args, environment)


def check_display_run(args, environment):
    """With a display, the window opens there, and Ctrl-C stops it."""
    prefix = os.path.join(os.path.abspath(args.state), "prefix")
    ready, ready_writer = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(ready_writer), "-nolisten", "tcp",
                             "-screen", "0", "800x600x24"], pass_fds=[ready_writer],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(ready_writer)
    try:
        number = os.read(ready, 16).decode().strip()
        if not check(number, "Xvfb did not start"):
            return
        script_pid, terminal = check_interrupted_setup(
            args, dict(environment, DISPLAY=f":{number}"), prefix, [1, 6])
        try:
            wine_environment, controls = find_window(args, script_pid, prefix)
            if not controls:
                return
            check(SETUP_NOTICE in read_terminal(terminal),
                  f"no notice when the set-up is done again: {read_terminal(terminal)!r}")
            check(wine_environment.get("DISPLAY") == f":{number}",
                  f"the window went to display {wine_environment.get('DISPLAY')}")
            check_server_folder(prefix, os.path.abspath(args.state))
            processes = run_processes(script_pid, prefix)
            if interrupt(script_pid, terminal, processes) is not None:
                script_pid = None
                check_nothing_of_prefix(prefix, "Ctrl-C")
        finally:
            if script_pid:
                stop_run(script_pid, terminal)
            # Wine's processes end with its server; the display's socket goes with Xvfb.
    finally:
        os.close(ready)
        xvfb.kill()
        xvfb.wait()


def wait_for_address(terminal):
    """The address and port that the run prints, with its hint for other computers."""
    # The first run boots a new Wine prefix, which takes a while on a loaded machine.
    address = re.compile(r"http://127\.0\.0\.1:(\d+)/vnc\.html\?autoconnect=1&resize=scale"
                         r"&password=[A-Za-z0-9]+")
    found = wait_until(lambda: address.search(read_terminal(terminal, 0.2)), 400, 0)
    if not check(found, f"no address printed; the terminal shows: {read_terminal(terminal)!r}"):
        return None, None
    port = int(found.group(1))
    hint = f"ssh -L {port}:127.0.0.1:{port} "
    check(wait_until(lambda: hint in read_terminal(terminal, 0.2), 30, 0),
          f"no ssh hint; the terminal shows: {read_terminal(terminal)!r}")
    return found.group(0), port


def connect_page(url):
    """Opens the page; once it shows the remote screen, a function that maps a rectangle on
    that screen to the point in the page at its middle."""
    open_page(url)
    state = wait_until(lambda: (lambda s: s.get("connected") and s.get("canvas") and s)(
        page_state()), 60)
    if not check(state, f"the page did not connect: {page_state()}"):
        return None
    left, top, width, height, screen_width, screen_height = state["canvas"]
    check((screen_width, screen_height) == (400, 320),
          f"screen {screen_width}x{screen_height}, expected 400x320")

    def page_point(rect):
        return (left + (rect[0] + rect[2]) / 2 * width / screen_width,
                top + (rect[1] + rect[3]) / 2 * height / screen_height)

    return page_point


def wrong_vnc_logins(port, count):
    """Logs in to the VNC server through the web server's websocket with a wrong password,
    count times, as any local user can; gives the server's answer to each: "refused" when it
    checked the password, else what it said instead."""
    answers = []
    for _ in range(count):
        connection = websocket.create_connection(f"ws://127.0.0.1:{port}/websockify",
                                                 subprotocols=["binary"], timeout=30,
                                                 suppress_origin=True)
        received = bytearray()

        def receive(size):
            while len(received) < size:
                received.extend(connection.recv())
            chunk = bytes(received[:size])
            del received[:size]
            return chunk

        try:
            version = receive(12)
            if version != b"RFB 003.008\n":  # a server that sends a client away says 3.3
                answers.append(f"{version!r} {bytes(received)!r}")
                continue
            connection.send_binary(version)
            types = receive(receive(1)[0])
            if 2 not in types:  # VNC authentication
                answers.append(f"security types {list(types)}")
                continue
            connection.send_binary(bytes([2]))
            receive(16)  # the challenge
            connection.send_binary(bytes(16))  # not the answer for any password one could type
            result = int.from_bytes(receive(4), "big")
            answers.append("refused" if result == 1 else f"security result {result}")
        except (websocket.WebSocketException, OSError) as error:
            answers.append(f"{error!r} after {bytes(received)!r}")
        finally:
            connection.close()
    return answers


def check_run_listeners(processes, workdir):
    """The run's X and VNC servers listen on no socket file outside its private folder (the X
    server only on an abstract one, behind its cookie). The Wine server's socket has a relative
    name in a folder of its own; "*" is a socket with no name, which nobody can reach."""
    outside = [path for path in unix_listeners(processes)
               if not (path.startswith("@") or path.startswith(workdir + "/")
                       or path in ("socket", "*"))]
    check(not outside, f"the run listens on UNIX sockets outside {workdir}: {outside}")


def settled_run_processes(script_pid, prefix):
    """The run's processes once none has started or ended for half a second: Wine's helpers
    for a program that has just ended (the probe's, say) take a moment to go."""
    previous = run_processes(script_pid, prefix)
    for _ in range(40):
        time.sleep(0.5)
        current = run_processes(script_pid, prefix)
        if current == previous:
            break
        previous = current
    return previous


def check_second_run(args, environment, url, script_pid, prefix):
    """A second run on the same prefix says that the first is going, and leaves it alone."""
    processes = settled_run_processes(script_pid, prefix)
    names = {pid: b" ".join(command_line(pid)[:2]).decode(errors="replace") for pid in processes}
    result = run_to_end(args, environment)
    expected = f"already running with the Wine prefix in {os.path.abspath(args.state)}; open {url}"
    check(result.returncode == 1 and expected in result.stderr,
          f"second run: exit status {result.returncode}, printed {result.stderr!r}")
    running = still_running(processes)
    ended = [f"{pid} ({names[pid]})" for pid in processes if pid not in running]
    check(not ended, f"the second run ended processes of the first: {ended}")


def check_early_ends(args, environment, prefix):
    """A run whose output ends early (the reader has seen what it wanted) leaves nothing. The
    reader may go while the run still writes, or, as sed here, only once it has read the
    last line, when no write of the run's can fail any more."""
    readers = ['bash "$0" "$1" | grep -m1 running', 'bash "$0" "$1" | sed "/Ctrl-C/q"']
    for attempt, reader in enumerate(readers + readers[:1]):
        result = run_to_end(args, environment, ["bash", "-c", reader, args.run, args.exe])
        check("Tarvido is running" in result.stdout,
              f"early end {attempt} ({reader}): printed {result.stdout!r} {result.stderr!r}")
        check_nothing_of_prefix(prefix, f"output closed, attempt {attempt}")


def check_failed_program(args, environment, temporary):
    """A program that Wine cannot start: no address, and the end of Wine's log says why."""
    broken = os.path.join(temporary, "broken.exe")
    with open(broken, "w") as program:
        program.write("not a program\n")
    result = run_to_end(args, environment, ["bash", args.run, broken])
    lines = result.stderr.splitlines()
    heading = "make run: the end of wine.log:"
    check(result.returncode == 1 and "Tarvido is running" not in result.stdout
          and any("before its window appeared" in line for line in lines)
          and heading in lines and lines.index(heading) + 1 < len(lines),
          f"a program that cannot start: exit status {result.returncode}, printed "
          f"{result.stdout!r} {result.stderr!r}")


def check_browser_run(args, environment):
    prefix = os.path.join(os.path.abspath(args.state), "prefix")
    temporary = environment["TMPDIR"]
    script_pid, terminal = check_interrupted_setup(args, environment, prefix, [4])
    browser = None
    profile = tempfile.mkdtemp(prefix="chromium.", dir=temporary)
    chromium_temporary = tempfile.mkdtemp(prefix="chromium-tmp.", dir=temporary)
    try:
        url, port = wait_for_address(terminal)
        if not url:
            return
        wine_environment, controls = find_window(args, script_pid, prefix)
        if not controls:
            return
        check(SETUP_NOTICE in read_terminal(terminal),
              f"no notice when the set-up is done again: {read_terminal(terminal)!r}")

        def controls_now():
            return peek(args.peek, wine_environment)

        processes = run_processes(script_pid, prefix)
        sockets = listening_sockets(processes)
        check(sockets == [("tcp", f"127.0.0.1:{port}")],
              f"the run listens on {sockets}, expected only 127.0.0.1:{port}")
        vnc_sockets = [argument.decode() for pid in processes for argument in command_line(pid)
                       if argument.endswith(b"/vnc.sock")]
        workdir = os.path.dirname(vnc_sockets[0]) if vnc_sockets else None
        check(workdir and os.stat(workdir).st_mode & 0o077 == 0,
              f"the run's private folder {workdir} is missing or open to others")
        check_run_listeners(processes, workdir or "")
        check_server_folder(prefix, os.path.abspath(args.state))
        check_second_run(args, environment, url, script_pid, prefix)
        check(len(controls_now()) == 5, "the window went after a second run was refused")

        browser = start_chromium(profile, chromium_temporary)
        call("Emulation.setDeviceMetricsOverride", width=400, height=320, deviceScaleFactor=1,
             mobile=False)
        call("Page.enable")  # for the script below to take effect
        call("Page.addScriptToEvaluateOnNewDocument", source=PAGE_WATCH)

        # Without the password the server asks for one; with a wrong one it refuses.
        open_page(url.rsplit("&password=", 1)[0])
        wait_until(lambda: page_state().get("asksPassword"), 60)
        state = page_state()
        check(state.get("asksPassword") and not state["everConnected"],
              f"page without the password: {state}")
        refused = "Authentication failure"
        open_page(url.rsplit("=", 1)[0] + "=wrong123")
        wait_until(lambda: refused in " ".join(page_state().get("statuses", [])), 60)
        state = page_state()
        check(refused in " ".join(state.get("statuses", [])) and not state["everConnected"],
              f"page with a wrong password: {state}")
        # More wrong logins than a VNC server's blacklist allows: each one is still checked and
        # refused, and the owner's address still connects below.
        answers = wrong_vnc_logins(port, 8)
        check(answers == ["refused"] * 8, f"wrong logins through the websocket: {answers}")

        page_point = connect_page(url)
        if not page_point:
            return

        def click_control(index):
            # The first click may only bring the window forward: click until it has the focus.
            for _ in range(3):
                click_at(*page_point(controls[index][0]))
                if wait_until(lambda: controls_now()[index][1], 10, 0.3):
                    return True
            return False

        input_box, output_box, nif_button, exit_button = 0, 1, 2, 3
        check(click_control(input_box), "clicking the input box did not give it the focus")
        type_digits("12345678")
        shown = wait_until(lambda: controls_now()[input_box][2] == "12345678", 30, 0.3)
        check(shown, f"typed into the input box: {controls_now()[input_box]}")
        click_control(nif_button)
        shown = wait_until(lambda: controls_now()[output_box][2] == "12345678 Z", 30, 0.3)
        check(shown, f"after NIF: {controls_now()[output_box]}")
        if args.screenshot and shown:
            # Once noVNC's "Connected" note has gone and its control bar has come to rest.
            wait_until(lambda: call("Runtime.evaluate", returnByValue=True, expression=SETTLED)[
                "result"]["value"], 10)
            image = call("Page.captureScreenshot", format="png")["data"]
            with open(args.screenshot, "wb") as picture:
                picture.write(base64.b64decode(image))

        # Ctrl-C in the run's terminal stops everything the run started, and the run says so
        # in its exit status.
        code = interrupt(script_pid, terminal, run_processes(script_pid, prefix))
        if code is not None:
            script_pid = None
            check(code == 130, f"exit status after Ctrl-C: {code}, expected 130")
            check_nothing_of_prefix(prefix, "Ctrl-C")
        check(not os.path.exists(workdir), f"{workdir} left behind after Ctrl-C")
        with socket.socket() as probe:
            check(probe.connect_ex(("127.0.0.1", port)) != 0, f"port {port} still open")
        if script_pid:
            return

        # The next run starts in the kept prefix, with no notice of a set-up, and ends when the
        # program does: "salir". Its TMPDIR is relative, as a user may well set it.
        os.close(terminal)
        os.mkdir(os.path.join(temporary, "relative"))
        script_pid, terminal = start_run(args, dict(environment, TMPDIR="relative"), temporary)
        url, port = wait_for_address(terminal)
        if not url:
            return
        check(SETUP_NOTICE not in read_terminal(terminal),
              f"a notice of a set-up in a ready prefix: {read_terminal(terminal)!r}")
        _, controls = find_window(args, script_pid, prefix)
        page_point = controls and connect_page(url)
        if not page_point:
            return
        processes = run_processes(script_pid, prefix)
        exit_codes = []
        for _ in range(3):  # as above, a first click may only bring the window forward
            click_at(*page_point(controls[exit_button][0]))
            if wait_until(ended_run(script_pid, terminal, exit_codes), 10):
                break
        if check(exit_codes, "the run went on after \"salir\""):
            script_pid = None
            check(exit_codes == [0], f"exit status after \"salir\": {exit_codes}, expected 0")
            check_nothing_of_prefix(prefix, "\"salir\"")
        check_stopped(processes, "\"salir\"")
        left = os.listdir(os.path.join(temporary, "relative"))
        check(not left, f"left in the relative TMPDIR: {left}")

        check_early_ends(args, environment, prefix)
        check_failed_program(args, environment, temporary)
    finally:
        if browser:
            stop_chromium(browser, chromium_temporary)
        if script_pid:
            stop_run(script_pid, terminal)
        else:
            os.close(terminal)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["browser", "display"])
    for option in ("--run", "--exe", "--peek", "--state"):
        parser.add_argument(option, required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    environment = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "XAUTHORITY", "TARVIDO_PORT")}
    environment["TARVIDO_RUN_STATE"] = os.path.abspath(args.state)
    # The runs' private folders go into a temporary folder of this test's own.
    temporary = tempfile.mkdtemp(prefix="tarvido-run-test.")
    environment["TMPDIR"] = temporary
    try:
        check_refused_settings(args, environment)
        if args.mode == "browser":
            check_taken_port(args, environment)
            check_browser_run(args, environment)
        else:
            check_display_run(args, environment)
    finally:
        shutil.rmtree(temporary, ignore_errors=True)
    print(f"run.{args.mode}: {len(failures)} failed", flush=True)
    return 1 if failures else 0


sys.exit(main())
