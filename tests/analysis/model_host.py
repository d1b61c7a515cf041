#!/usr/bin/python3
"""A stand-in model host for the ModelManager tests, run by them on 127.0.0.1.

Serves the files of one folder (the last path component of the request names
the file) over HTTP, or HTTPS with --cert/--key. Request number i (from 0)
behaves as entry i of the plan, a JSON list of objects; requests beyond the
plan are served normally (206 for a range, else 200). Plan keys:
  status: N        answer N with a short text body (404, 416, 302, ...)
  ignoreRange      answer 200 with the whole file even to a range request
  body: NAME       send the bytes of file NAME instead of the requested one
  noLength         no Content-Length; the body ends when the connection closes
  cutAfter: N      close the connection after N bytes of the body
  cutInHeaders     close after half a status line
  reset            close with a TCP reset instead of an orderly close
  stallAfter: N    after N body bytes wait stallSeconds (default 20), then close
Every request is appended to --log as one JSON line ({"index", "path",
"range"}) before it is answered. The port is written to --ready once
listening. The server exits by itself after --idle seconds without a request
or when the process that started it is gone.
"""
import argparse
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--plan", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--idle", type=float, default=60.0)
    return parser.parse_args()


class Host:
    def __init__(self, args):
        self.root = args.root
        with open(args.plan) as f:
            self.plan = json.load(f)
        self.log_path = args.log
        self.lock = threading.Lock()
        self.count = 0
        self.last_activity = time.monotonic()
        self.tls = None
        if args.cert:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(args.cert, args.key)

    def next_behaviour(self, path, range_header):
        with self.lock:
            index = self.count
            self.count += 1
            self.last_activity = time.monotonic()
            with open(self.log_path, "a") as log:
                log.write(json.dumps({"index": index, "path": path, "range": range_header}) + "\n")
                log.flush()
        return self.plan[index] if index < len(self.plan) else {}

    def handle(self, conn):
        try:
            conn.settimeout(30)
            if self.tls is not None:
                conn = self.tls.wrap_socket(conn, server_side=True)
            request = b""
            while b"\r\n\r\n" not in request and len(request) < 65536:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                request += chunk
            lines = request.split(b"\r\n\r\n")[0].decode("latin-1").split("\r\n")
            path = lines[0].split(" ")[1] if len(lines[0].split(" ")) > 1 else "/"
            headers = {}
            for line in lines[1:]:
                if ":" in line:
                    name, value = line.split(":", 1)
                    headers[name.strip().lower()] = value.strip()
            range_header = headers.get("range")
            self.respond(conn, path, range_header, self.next_behaviour(path, range_header))
        except (OSError, ssl.SSLError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def respond(self, conn, path, range_header, plan):
        if plan.get("cutInHeaders"):
            conn.sendall(b"HTTP/1.1 2")
            self.close(conn, plan)
            return
        if "status" in plan:
            text = ("status %d\n" % plan["status"]).encode()
            head = "HTTP/1.1 %d Planned\r\nContent-Length: %d\r\nConnection: close\r\n" % (plan["status"], len(text))
            if plan["status"] in (301, 302, 307, 308):
                head += "Location: %s\r\n" % path
            conn.sendall(head.encode() + b"\r\n" + text)
            return

        name = plan.get("body", path.rsplit("/", 1)[-1])
        file_path = os.path.join(self.root, os.path.basename(name))
        if not os.path.isfile(file_path):
            text = b"not found\n"
            conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(text) + text)
            return
        with open(file_path, "rb") as f:
            data = f.read()

        start = 0
        status = "200 OK"
        extra = ""
        if range_header and not plan.get("ignoreRange") and range_header.startswith("bytes="):
            first = range_header[len("bytes="):].split("-")[0]
            start = int(first) if first.isdigit() else 0
            if start >= len(data):
                conn.sendall(b"HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */%d\r\n"
                             b"Content-Length: 0\r\nConnection: close\r\n\r\n" % len(data))
                return
            status = "206 Partial Content"
            extra = "Content-Range: bytes %d-%d/%d\r\n" % (start, len(data) - 1, len(data))
        body = data[start:]

        head = "HTTP/1.1 %s\r\n%sConnection: close\r\n" % (status, extra)
        if not plan.get("noLength"):
            head += "Content-Length: %d\r\n" % len(body)
        conn.sendall(head.encode() + b"\r\n")

        if "cutAfter" in plan:
            conn.sendall(body[:plan["cutAfter"]])
            self.close(conn, plan)
            return
        if "stallAfter" in plan:
            conn.sendall(body[:plan["stallAfter"]])
            deadline = time.monotonic() + plan.get("stallSeconds", 20)
            while time.monotonic() < deadline:
                time.sleep(0.05)
            self.close(conn, plan)
            return
        conn.sendall(body)

    @staticmethod
    def close(conn, plan):
        if plan.get("reset"):
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        conn.close()


def main():
    args = parse_args()
    host = Host(args)
    parent = os.getppid()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    listener.settimeout(0.2)

    with open(args.ready + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(args.ready + ".tmp", args.ready)

    while os.getppid() == parent and time.monotonic() - host.last_activity < args.idle:
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        with host.lock:
            host.last_activity = time.monotonic()
        threading.Thread(target=host.handle, args=(conn,), daemon=True).start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
