"""A W3C WebDriver client (standard library only) for the real desktop
program: Debian's WebKitWebDriver starts quillory with --automation on a
loopback port, and a session drives the main window's page.

    with WebDriver(quillory, env) as page:
        page.wait_until("return document.readyState === 'complete'")
        page.execute("return document.title")
        page.fetch("/__ipc/spell_check", {"words": ["helo"], ...})
"""

import json
import os
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

DRIVER = "WebKitWebDriver"
START_TIMEOUT = 60
# Print jobs and boots are slow on a loaded machine; a script never hangs a run.
SCRIPT_TIMEOUT_MS = 120_000

# Runs a fetch in the page and hands back {status, text} or {error}; a binary
# reply comes back as its length, so a test can tell bytes from an error page.
FETCH_SCRIPT = """
const [url, init, binary, done] = arguments;
fetch(url, init).then(async (r) => {
  const body = binary ? (await r.arrayBuffer()).byteLength : await r.text();
  done({status: r.status, body});
}, (e) => done({error: String(e)}));
"""

# The frame a command with a raw-bytes argument travels in, as a page-script
# expression: `const frame = PAGE_FRAME_JS;` after splicing it in.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_frame.js")) as _source:
    PAGE_FRAME_JS = _source.read()


class WebDriverError(Exception):
    def __init__(self, error, message):
        super().__init__(f"{error}: {message}")
        self.error = error


def free_loopback_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    """One driver process and one session of the program it starts."""

    def __init__(self, binary, env, args=("--automation",)):
        self.port = free_loopback_port()
        self.log = tempfile.TemporaryFile(mode="w+")
        # A group of its own: the program the driver starts is ended with it,
        # even when no session came about.
        self.driver = subprocess.Popen([DRIVER, f"--port={self.port}", "--host=local"], env=env,
                                       stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.session = None
        try:
            self._wait_until_ready()
            caps = {"webkitgtk:browserOptions": {"binary": binary, "args": list(args)}}
            reply = self._send("POST", "/session", {"capabilities": {"alwaysMatch": caps}})
            self.session = reply["sessionId"]
            self._send("POST", self._path("timeouts"), {"script": SCRIPT_TIMEOUT_MS})
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def execute(self, script, *args):
        """Runs a function body in the page; its return value comes back."""
        return self._send("POST", self._path("execute/sync"), {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """Runs a function body whose last argument is the callback to answer with."""
        return self._send("POST", self._path("execute/async"), {"script": script, "args": list(args)})

    def wait_until(self, script, timeout=START_TIMEOUT):
        """Polls a function body in the page until it returns a true value."""
        deadline = time.monotonic() + timeout
        while not self.execute(script):
            if time.monotonic() > deadline:
                raise TimeoutError(f"page never satisfied: {script}")
            time.sleep(0.1)

    def element(self, css):
        """The id of the first element the selector finds."""
        reply = self._send("POST", self._path("element"), {"using": "css selector", "value": css})
        return next(iter(reply.values()))

    def type_text(self, text):
        """Types into the active tab's editor with real key input."""
        editor = self.element(".qy-editor-scroll[data-active] .cm-content")
        self._send("POST", self._path(f"element/{editor}/value"), {"text": text})

    def fetch(self, url, body=None, binary=False):
        """Fetches from the page's own origin: a POST of JSON when body is given."""
        init = {}
        if body is not None:
            init = {"method": "POST", "headers": {"Content-Type": "application/json"},
                    "body": json.dumps(body)}
        return self.execute_async(FETCH_SCRIPT, url, init, binary)

    def driver_log(self):
        self.log.seek(0)
        return self.log.read()

    def close(self):
        if self.session is not None:
            try:
                self._send("DELETE", f"/session/{self.session}")
            except (WebDriverError, OSError):
                pass
            self.session = None
        try:
            os.killpg(self.driver.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.driver.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.driver.pid, signal.SIGKILL)
            self.driver.wait()
        self.log.close()

    def _path(self, command):
        return f"/session/{self.session}/{command}"

    def _wait_until_ready(self):
        deadline = time.monotonic() + START_TIMEOUT
        while True:
            try:
                if self._send("GET", "/status").get("ready"):
                    return
            except OSError:
                pass
            if self.driver.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"{DRIVER} did not start:\n{self.driver_log()}")
            time.sleep(0.1)

    def _send(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(request, timeout=SCRIPT_TIMEOUT_MS / 1000 + 30) as reply:
                return json.loads(reply.read() or b"null")["value"]
        except urllib.error.HTTPError as e:
            # The protocol's errors come with an error status and a JSON value.
            try:
                value = json.loads(e.read())["value"]
            except (ValueError, KeyError, TypeError):
                raise WebDriverError("http " + str(e.code), e.reason) from None
            raise WebDriverError(value.get("error", "unknown error"), value.get("message", "")) from None
