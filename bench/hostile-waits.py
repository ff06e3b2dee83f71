#!/usr/bin/env python3
"""A raw HTTP server on loopback whose routes stall, trickle, loop or send oversized heads,
for bench/hostile-waits.sh. Usage: hostile-waits.py PORT (it serves until killed).

Routes: /ROUTE/ is a page holding one picture, /ROUTE/x.gif, answered as ROUTE says;
/robots.txt trickles two bytes a second for ever; anything else is a small page."""
import socket
import sys
import threading
import time

GIF_HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 1000\r\n\r\n"


def trickle(conn, head, part, pause):
    conn.sendall(head)
    while True:
        time.sleep(pause)
        conn.sendall(part)


def slow_header(conn):
    trickle(conn, b"HTTP/1.1 200 OK\r\nX-Slow: ", b"a", 2)


def slow_body(conn):
    trickle(conn, GIF_HEAD, b"x", 2)


def idle_body(conn):
    conn.sendall(GIF_HEAD + b"GIF89a")
    time.sleep(3600)


def redirect_loop(conn, path):
    # /loop/x.gif sends to /loop/1, /loop/N to /loop/N+1: a chain of 100,000 redirects.
    last = path.rsplit("/", 1)[1]
    n = int(last) + 1 if last.isdigit() else 1
    target = "/loop/%d" % n if n <= 100000 else "/done.htm"
    conn.sendall(("HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n" % target).encode())


def header_line(conn):
    conn.sendall(b"HTTP/1.1 200 OK\r\nX-Big: " + b"h" * (10 << 20) + b"\r\n\r\nGIF")


def header_lines(conn):
    conn.sendall(b"HTTP/1.1 200 OK\r\n" + (b"X-H: " + b"h" * 1000 + b"\r\n") * 10000 + b"\r\nGIF")


PICTURES = {
    "slow-header": slow_header,
    "slow-body": slow_body,
    "idle-body": idle_body,
    "header-line": header_line,
    "header-lines": header_lines,
}


def answer(conn, path):
    if path == "/robots.txt":
        trickle(conn, b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", b"# ", 1)
    route = path.strip("/").split("/")[0]
    if route == "loop" and path != "/loop/":
        redirect_loop(conn, path)
        return True
    if path.endswith("/x.gif") and route in PICTURES:
        PICTURES[route](conn)
        return False
    body = b'<html><img src="x.gif"></html>'
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    return True


def serve(conn):
    data = b""
    try:
        while True:
            while b"\r\n\r\n" not in data:
                more = conn.recv(65536)
                if not more:
                    return
                data += more
            head, data = data.split(b"\r\n\r\n", 1)
            if not answer(conn, head.split(b" ")[1].decode()):
                return
    except OSError:
        pass
    finally:
        conn.close()


def main():
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", int(sys.argv[1])))
    server.listen(64)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()
