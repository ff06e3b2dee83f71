"""Runs the capture tools against the served site, each under /usr/bin/time -v, and
reads what each asked the server from nginx's access log."""

import collections
import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from servedsite import Site

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def take_interrupts():
    """Makes SIGINT and SIGTERM raise KeyboardInterrupt, so that the tool running is
    stopped and the work folder removed. serve.sh starts the command in the background,
    where SIGINT comes ignored; the tools inherit the default again."""
    def interrupt(*_):
        raise KeyboardInterrupt
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGTERM, interrupt)


def served_site():
    """The site that serve.sh serves, from its environment."""
    return Site(os.environ["SITE_ROOT"], os.environ["SITE_HOST"], os.environ["SITE_START"])


@contextlib.contextmanager
def work_folder(name):
    """DOCSITES_KEEP/NAME, emptied first and kept; or a temporary folder removed at the end."""
    keep = os.environ.get("DOCSITES_KEEP")
    if keep:
        work = os.path.join(os.path.abspath(keep), name)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        yield work
        return
    work = tempfile.mkdtemp(prefix="trawlex-docsites.")
    try:
        yield work
    finally:
        shutil.rmtree(work, ignore_errors=True)


def vesk_capture():
    """VESK_CAPTURE, or build/bin/vesk-capture of this checkout; and the application
    folder to run it in: VESK_APPFOLDER, or the appfolder/ of the program's own
    checkout (BUILD/bin/vesk-capture -> BUILD/../appfolder), or this checkout's."""
    program = os.path.abspath(os.environ.get("VESK_CAPTURE") or os.path.join(REPO, "build/bin/vesk-capture"))
    if not os.access(program, os.X_OK):
        raise SystemExit(f"{program} is missing: build it, or name it with VESK_CAPTURE")
    app = os.environ.get("VESK_APPFOLDER")
    if not app:
        beside = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(program))), "appfolder")
        app = beside if os.path.isfile(os.path.join(beside, "_mime.txt")) else os.path.join(REPO, "appfolder")
    if not os.path.isfile(os.path.join(app, "_mime.txt")):
        raise SystemExit(f"{app} is no application folder (no _mime.txt): name one with VESK_APPFOLDER")
    return program, os.path.abspath(app)


# vesk-render is vesk-capture --render: the pages' scripts run in headless Chromium.
VESK_TOOLS = ("vesk-capture", "vesk-render")


def commands(tools, levels, minutes, start, work):
    """{tool: (argv, folder to run in, destination)} for a capture of `levels` levels.
    vesk-capture's start page is level 0 and --levels n takes pages down to level n-1;
    wget -r -l n-1 -p takes the same pages and their requisites (-l 0 would mean no
    limit, so one level is wget -p alone). Debian's wget2 1.99.1 follows no link at all
    when -p is given with -r, so it runs without -p: the requisites of the pages of the
    last level are then missing from its copy."""
    found = {}
    for tool in tools:
        if tool not in VESK_TOOLS and not shutil.which(tool):
            print(f"{tool} is missing: left out", file=sys.stderr)
            continue
        dest = os.path.join(work, tool)
        if tool in VESK_TOOLS:
            program, appfolder = vesk_capture()
            app = os.path.join(work, tool + "-app")
            shutil.copytree(appfolder, app, symlinks=False)
            print(f"vesk-capture: {program}, application folder {appfolder}", file=sys.stderr)
            argv = [program, "--dest", dest, "--levels", str(levels), "--files", "99999",
                    "--minutes", str(minutes), "--max-size", "1000000000", "-q", start]
            if tool == "vesk-render":
                argv.insert(-1, "--render")
            found[tool] = (argv, app, dest)
        elif tool == "wget":
            deep = ["-r", "-l", str(levels - 1)] if levels > 1 else []
            argv = ["wget", "--no-config", "--no-hsts", *deep, "-k", "-p", "-np", "-E", "-q", "-P", dest, start]
            found[tool] = (argv, work, dest)
        elif tool == "wget2":
            deep = ["-r", "-l", str(levels - 1)] if levels > 1 else ["-p"]
            argv = ["wget2", "--no-config", "--no-hsts", "--no-hpkp", *deep, "-k", "-np", "-E", "-q",
                    "-P", dest, start]
            found[tool] = (argv, work, dest)
    return found


class Run:
    """One tool's run: exit status, wall time, peak memory and its requests."""

    def __init__(self, tool, argv, cwd, dest, limit_seconds, access_log, work):
        self.tool, self.argv, self.dest = tool, argv, dest
        timing = os.path.join(work, tool + ".time")
        output = os.path.join(work, tool + ".out")
        before = os.path.getsize(access_log)
        with open(output, "wb") as out:
            process = subprocess.Popen(["/usr/bin/time", "-v", "-o", timing, *argv], cwd=cwd,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                       start_new_session=True)
            self.stopped = False
            try:
                process.wait(timeout=limit_seconds)
            except subprocess.TimeoutExpired:
                self.stopped = True
                _stop(process)
            except BaseException:
                _stop(process)
                raise
        self.wall, self.peak_mb, self.status = _read_time(timing)
        with open(access_log, "rb") as f:
            f.seek(before)
            lines = f.read().decode("utf-8", errors="replace").splitlines()
        self.requests = [tuple(line.split(" ", 2)[1:]) for line in lines if line.count(" ") >= 2]
        with open(output, "rb") as f:
            self.output_tail = f.read()[-400:].decode("utf-8", errors="replace")

    def request_figures(self):
        """(requests, distinct addresses, (most asked address, times), answers not 200)"""
        uris = collections.Counter(uri for _, uri in self.requests)
        top = uris.most_common(1)[0] if uris else ("", 0)
        return len(self.requests), len(uris), top, sum(1 for status, _ in self.requests if status != "200")


def _stop(process):
    """Interrupts a tool, then kills it if it has not ended within 15 s. Its own process
    group: the tool and /usr/bin/time, nothing else."""
    os.killpg(process.pid, signal.SIGINT)
    try:
        process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def _read_time(path):
    """(wall seconds, peak resident MB, exit status text) from /usr/bin/time -v."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return float("nan"), float("nan"), "no timing"
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (.*)", text)
    seconds = 0.0
    for field in (wall.group(1).strip().split(":") if wall else ["nan"]):
        seconds = seconds * 60 + float(field)
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    signal_line = re.search(r"Command terminated by signal (\d+)", text)
    status = re.search(r"Exit status: (\d+)", text)
    status = f"signal {signal_line.group(1)}" if signal_line else (status.group(1) if status else "?")
    return seconds, int(rss.group(1)) / 1024 if rss else float("nan"), status


def warm_up(root):
    """Reads every served file once, so that no tool pays for a cold disk cache."""
    for folder, _, names in os.walk(root, followlinks=True):
        for name in names:
            try:
                with open(os.path.join(folder, name), "rb") as f:
                    while f.read(1 << 20):
                        pass
            except OSError:
                pass
