#!/usr/bin/python3
"""The web server of the update engine, as plain http on 127.0.0.1.

  engine-server.py ROOT READY LOG WATCH PATTERN...

Serves the files under ROOT by their URL path. A path for which ROOT holds "<file>.sin-fin"
instead gets a body that never ends (no length announced); while it flows, the plain files of
the folder WATCH whose names match a PATTERN (the download and its temporary names) are
measured after every piece sent. LOG gets a line per request: "<status> <path> <bytes sent>",
and for an endless body also how many such files were seen and the largest size
("vistos=N mayor_en_disco=N"). Once it listens, READY holds "<process id> <port>".
"""
import fnmatch
import os
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT, READY, LOG, WATCH = sys.argv[1:5]
PATTERNS = sys.argv[5:]
PIECE = b"0" * 4096
ENDLESS_STOP = 1 << 30  # a launcher that never stops reading is reported, not fed for ever
log_lock = threading.Lock()


def note(line):
    with log_lock, open(LOG, "a") as f:
        f.write(line + "\n")


def downloads_in_watch():
    """{name: size} of the matching plain files in WATCH."""
    found = {}
    try:
        with os.scandir(WATCH) as entries:
            for e in entries:
                if any(fnmatch.fnmatchcase(e.name, p) for p in PATTERNS) and e.is_file(follow_symlinks=False):
                    found[e.name] = e.stat(follow_symlinks=False).st_size
    except OSError:
        pass
    return found


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        local = os.path.normpath(os.path.join(ROOT, path.lstrip("/")))
        if not local.startswith(ROOT + os.sep):
            self.send_error(404)
            return
        if os.path.isfile(local + ".sin-fin"):
            self.endless(path)
        elif os.path.isfile(local):
            with open(local, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            note("200 %s %d" % (path, len(body)))
        else:
            self.send_error(404)
            note("404 %s 0" % path)

    def endless(self, path):
        self.send_response(200)
        self.end_headers()
        sent, largest, seen = 0, 0, set()
        try:
            while sent < ENDLESS_STOP:
                self.wfile.write(PIECE)
                sent += len(PIECE)
                for name, size in downloads_in_watch().items():
                    seen.add(name)
                    largest = max(largest, size)
        except OSError:
            pass
        note("sin-fin %s %d vistos=%d mayor_en_disco=%d%s"
             % (path, sent, len(seen), largest, " tope" if sent >= ENDLESS_STOP else ""))


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(READY + ".tmp", "w") as f:
        f.write("%d %d\n" % (os.getpid(), server.server_address[1]))
    os.rename(READY + ".tmp", READY)
    server.serve_forever()


if __name__ == "__main__":
    main()
