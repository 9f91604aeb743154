#!/usr/bin/env python3
"""A local HTTPS server standing in for the maker's version file.

    version_server.py CERT KEY LOG [SECONDS]

Listens on two loopback ports (the second only as a redirect target),
prints "PORT1 PORT2" on one line and serves for SECONDS (default 600) or
until it is stopped. The first
path segment names the answer:

    /xml/V/...          200, a version file naming V
    /malformed/...      200, XML cut short
    /missing/...        200, a version file without the mac element
    /zero/...           200, the own version, a zero byte, then a newer one
    /redirect/...       302 to the second port, with a newer version as body
    /status/N/...       status N with a newer version as body (401 asks for
                        Basic credentials)
    /padded/N/...       200, a newer version file padded with newlines to N
                        bytes, with its length
    /padded_close/N/... the same without a length, ended by closing
    /huge/...           200 announcing and sending 20 MiB
    /endless/...        200 with no length, sending until the client leaves
    /silent/...         reads the request and never answers

Every line of LOG is a JSON object: {"event": "connect", "port": P} for each
accepted connection, {"event": "request", "port": P, "path": ...,
"authorization": bool} for each request read, and {"event": "hangup",
"path": ..., "after": seconds} when a client left a /huge, /endless or
/silent answer, counted from the request. All loops stop by themselves.
"""
import json
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

OWN = "3.2.5.137"
NEWER = "3.9.0.0"
CHUNK = b"x" * 65536
LIMIT_SECONDS = 60

log_lock = threading.Lock()


def log(log_path, **fields):
    with log_lock, open(log_path, "a") as out:
        out.write(json.dumps(fields) + "\n")


def version_file(version, platform="mac"):
    return (f"<?xml version='1.0'?><ver><Framelace><{platform}><latest>{version}</latest>"
            f"</{platform}></Framelace></ver>").encode()


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def stream(self, total, started):
        """Sends until the client leaves (logged), total bytes, or the time limit."""
        sent = 0
        try:
            while (total is None or sent < total) and time.monotonic() - started < LIMIT_SECONDS:
                self.wfile.write(CHUNK)
                sent += len(CHUNK)
            self.wfile.flush()
        except OSError:
            log(self.server.log_path, event="hangup", path=self.path, after=time.monotonic() - started)

    def do_GET(self):
        started = time.monotonic()
        port = self.server.server_address[1]
        log(self.server.log_path, event="request", port=port, path=self.path,
            authorization="Authorization" in self.headers)
        parts = self.path.strip("/").split("/")
        case = parts[0]
        if case == "xml":
            self.answer(200, version_file(parts[1]))
        elif case == "malformed":
            self.answer(200, version_file(NEWER)[:-20])
        elif case == "missing":
            self.answer(200, version_file(NEWER, platform="win"))
        elif case == "zero":
            self.answer(200, version_file(OWN) + b"\0" + version_file(NEWER))
        elif case == "redirect":
            target = f"https://127.0.0.1:{self.server.other_port}/xml/{NEWER}/target"
            self.answer(302, version_file(NEWER), [("Location", target)])
        elif case == "status":
            status = int(parts[1])
            headers = [("WWW-Authenticate", 'Basic realm="versions"')] if status == 401 else []
            self.answer(status, version_file(NEWER), headers)
        elif case in ("padded", "padded_close"):
            body = version_file(NEWER)
            body += b"\n" * (int(parts[1]) - len(body))
            self.send_response(200)
            if case == "padded":
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif case in ("huge", "endless"):
            self.send_response(200)
            if case == "huge":
                self.send_header("Content-Length", str(20 * 1024 * 1024))
            self.end_headers()
            self.stream(20 * 1024 * 1024 if case == "huge" else None, started)
        elif case == "silent":
            self.connection.settimeout(1)
            while time.monotonic() - started < LIMIT_SECONDS:
                try:
                    if not self.connection.recv(1):
                        break
                except socket.timeout:
                    continue
                except OSError:
                    break
            log(self.server.log_path, event="hangup", path=self.path, after=time.monotonic() - started)
        else:
            self.answer(404, b"")


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, context, log_path):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = context
        self.log_path = log_path
        self.other_port = None

    def get_request(self):
        request, address = self.socket.accept()
        log(self.log_path, event="connect", port=self.server_address[1])
        return request, address

    def finish_request(self, request, client_address):
        # The handshake runs in the request's own thread, so a client that
        # refuses the certificate holds up nobody.
        try:
            request.settimeout(LIMIT_SECONDS)
            tls = self.context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        self.RequestHandlerClass(tls, client_address, self)


def main():
    cert, key, log_path = sys.argv[1:4]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    first, second = Server(context, log_path), Server(context, log_path)
    first.other_port = second.server_address[1]
    for server in (first, second):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(first.server_address[1], second.server_address[1], flush=True)
    time.sleep(float(sys.argv[4]) if len(sys.argv) > 4 else 600)


if __name__ == "__main__":
    main()
