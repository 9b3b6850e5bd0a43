#!/usr/bin/env python3
"""A version-file server for trying the update check by hand: the first part
of the path picks how it answers, so pointing UpdateServerAddress in
Endpoints.ini at http://127.0.0.1:PORT/MODE makes the check ask for
/MODE/version.txt.

  tools/hostile_update_server.py PORT

Modes: good (a newer version), chunkbomb (a chunk of 1 byte, then a chunk
size of 7fffffffffffffff and 4000 MB of data), chunked100 (100 MB chunked
body), headers100 (100 MB of headers), slow (a byte a second), redirloop
(redirects to itself), nulheader (a NUL byte in a header), shortlen and
longlen (a Content-Length shorter or longer than the body), close (closes
without a word). An https:// address to this plain server gets a plain text
answer to its TLS hello."""
import socket, socketserver, sys, time

GOOD = b"[General]\nVersion=9.9\nReleaseDate=Dec 17, 2026\n"
MB = 1024 * 1024

def send_forever(w, piece, total):
    sent = 0
    while sent < total:
        w.sendall(piece); sent += len(piece)

class H(socketserver.BaseRequestHandler):
    def handle(self):
        s = self.request
        s.settimeout(120)
        data = b""
        try:
            while b"\r\n\r\n" not in data:
                got = s.recv(65536)
                if not got: return
                data += got
                if not data.startswith(b"GET"):  # TLS hello etc: answer in plain text
                    s.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(GOOD) + GOOD); return
            path = data.split(b" ")[1].decode()
            mode = path.strip("/").split("/")[0]
            sys.stderr.write("mode %s\n" % mode)
            if mode == "good":
                s.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(GOOD) + GOOD)
            elif mode == "chunkbomb":
                s.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nA\r\n7fffffffffffffff\r\n")
                send_forever(s, b"x" * 65536, 4000 * MB)
            elif mode == "chunked100":
                s.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                piece = b"10000\r\n" + b"y" * 65536 + b"\r\n"
                send_forever(s, piece, 100 * MB); s.sendall(b"0\r\n\r\n")
            elif mode == "headers100":
                s.sendall(b"HTTP/1.1 200 OK\r\n")
                send_forever(s, b"X-Pad: " + b"a" * 1000 + b"\r\n", 100 * MB)
                s.sendall(b"Content-Length: %d\r\n\r\n" % len(GOOD) + GOOD)
            elif mode == "slow":
                reply = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(GOOD) + GOOD
                for b in reply:
                    s.sendall(bytes([b])); time.sleep(1)
            elif mode == "redirloop":
                s.sendall(b"HTTP/1.1 302 Found\r\nLocation: " + path.encode() + b"\r\nContent-Length: 0\r\n\r\n")
            elif mode == "nulheader":
                s.sendall(b"HTTP/1.1 200 OK\r\nX-A: a\x00b\r\nContent-Length: %d\r\n\r\n" % len(GOOD) + GOOD)
            elif mode == "shortlen":
                s.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n" + GOOD)
            elif mode == "longlen":
                s.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + GOOD)
            elif mode == "close":
                pass
            else:
                s.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError, socket.timeout):
            pass

class S(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

S(("127.0.0.1", int(sys.argv[1])), H).serve_forever()
