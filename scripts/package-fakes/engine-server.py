#!/usr/bin/python3
"""The web server of the update engine, as plain http on 127.0.0.1.

  engine-server.py ROOT READY LOG WATCH

Serves the files under ROOT by their URL path. A path for which ROOT holds "<file>.sin-fin"
instead gets a body that never ends (no length announced); while it flows, the largest plain
file whose path starts with WATCH (the download and its temporary names) is measured after
every piece sent. LOG gets a line per request:
"<status> <path> <bytes sent>", and for an endless body also the largest file seen
("mayor_en_disco=N"). Once it listens, READY holds "<process id> <port>".
"""
import os
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT, READY, LOG, WATCH = sys.argv[1:5]
PIECE = b"0" * 4096
ENDLESS_STOP = 1 << 30  # a launcher that never stops reading is reported, not fed for ever
log_lock = threading.Lock()


def note(line):
    with log_lock, open(LOG, "a") as f:
        f.write(line + "\n")


def largest_in_watch():
    largest = 0
    try:
        with os.scandir(os.path.dirname(WATCH)) as entries:
            for e in entries:
                if e.name.startswith(os.path.basename(WATCH)) and e.is_file(follow_symlinks=False):
                    largest = max(largest, e.stat(follow_symlinks=False).st_size)
    except OSError:
        pass
    return largest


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
        sent, largest = 0, 0
        try:
            while sent < ENDLESS_STOP:
                self.wfile.write(PIECE)
                sent += len(PIECE)
                largest = max(largest, largest_in_watch())
        except OSError:
            pass
        note("sin-fin %s %d mayor_en_disco=%d%s" % (path, sent, largest, " tope" if sent >= ENDLESS_STOP else ""))


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(READY + ".tmp", "w") as f:
        f.write("%d %d\n" % (os.getpid(), server.server_address[1]))
    os.rename(READY + ".tmp", READY)
    server.serve_forever()


if __name__ == "__main__":
    main()
