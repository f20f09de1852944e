#!/usr/bin/env python3
"""HTTP/1.1 server with the faults no real server shows, on 127.0.0.1 only.

Usage: faultServer.py ROOT PORTFILE
Serves files below ROOT; the first path segment picks the behaviour:
  /ok/<f>          plain keep-alive response
  /split/<f>       status line, header and body written in small pieces with pauses
  /lower/<f>       header names in lower case ("content-length")
  /short/<f>       Content-Length 100 more than the body, then the connection is closed
  /extra/<f>       Content-Length 3 less than the body: bytes behind the response
  /closeafter/<f>  response, then the connection is closed (an idle keep-alive close)
  /chunked/<f>     chunked transfer coding
  /nolength/<f>    no Content-Length, body until the close
  /missing/<f>     404 with a small body
  /redirect/<f>    302 to /ok/<f>
  /error/<f>       503
  /silent/<f>      reads the request and never answers
  /huge/<f>        Content-Length 999999999999999, then zeros until the client goes; the bytes
                   written are noted in ROOT/huge-sent.txt
Every accepted connection is counted in ROOT/connections.txt.
"""
import os
import socketserver
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, HTTPServer

ROOT = sys.argv[1]
lock = threading.Lock()
connections = 0


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def setup(self):
        global connections
        super().setup()
        with lock:
            connections += 1
            with open(os.path.join(ROOT, "connections.txt"), "w") as f:
                f.write(str(connections))

    def body_of(self, rest):
        path = os.path.normpath(os.path.join(ROOT, rest))
        if not path.startswith(os.path.abspath(ROOT)) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def do_GET(self):
        parts = self.path.lstrip("/").split("/", 1)
        mode, rest = parts[0], parts[1] if len(parts) > 1 else ""
        if mode == "silent":
            time.sleep(30)
            self.close_connection = True
            return
        if mode == "huge":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: 999999999999999\r\n\r\n")
            sent = 0
            block = bytes(1 << 16)
            try:
                while sent < (8 << 30):
                    self.wfile.write(block)
                    sent += len(block)
            except OSError:
                pass
            with open(os.path.join(ROOT, "huge-sent.txt.tmp"), "w") as f:
                f.write(str(sent))
            os.rename(os.path.join(ROOT, "huge-sent.txt.tmp"), os.path.join(ROOT, "huge-sent.txt"))
            self.close_connection = True
            return
        if mode == "missing":
            body = b"not here"
            self.raw(b"HTTP/1.1 404 Not Found\r\nContent-Length: %d\r\n\r\n" % len(body))
            # Sent in two pieces: the client must read it whole and stay in step.
            time.sleep(0.02)
            self.raw(body)
            return
        if mode == "redirect":
            self.raw(b"HTTP/1.1 302 Found\r\nLocation: /ok/" + rest.encode() + b"\r\nContent-Length: 0\r\n\r\n")
            return
        if mode == "error":
            self.raw(b"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy")
            return
        body = self.body_of(rest)
        if body is None:
            self.raw(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
            return
        if mode == "ok" or mode == "closeafter":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
            if mode == "closeafter":
                self.close_connection = True
        elif mode == "split":
            head = b"HTTP/1.1 200 OK\r\nServer: fault\r\nContent-Length: %d\r\n\r\n" % len(body)
            data = head + body
            for i in range(0, len(data), 7):
                self.raw(data[i:i + 7])
                if i < 200:
                    time.sleep(0.002)
        elif mode == "lower":
            self.raw(b"HTTP/1.1 200 OK\r\ncontent-length: %d\r\n\r\n" % len(body) + body)
        elif mode == "short":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % (len(body) + 100) + body)
            self.close_connection = True
        elif mode == "extra":
            self.raw(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % (len(body) - 3) + body)
        elif mode == "chunked":
            self.raw(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n%x\r\n" % len(body) + body + b"\r\n0\r\n\r\n")
        elif mode == "nolength":
            self.raw(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body)
            self.close_connection = True
        else:
            self.raw(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    with open(sys.argv[2] + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(sys.argv[2] + ".tmp", sys.argv[2])
    server.serve_forever()


if __name__ == "__main__":
    main()
