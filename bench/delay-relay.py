#!/usr/bin/env python3
"""A TCP relay that adds a round-trip time, for benchmarks on loopback.

    delay-relay.py RTT_MS LISTEN=TARGET [LISTEN=TARGET ...]

LISTEN and TARGET are ADDRESS:PORT. Every connection accepted on LISTEN gets one
connection of its own to TARGET (so the server counts the client's connections), and
every byte waits half the round trip in each direction. The client's first bytes also
wait one more round trip after the connection was accepted: what the TCP handshake
costs on a real network, which the kernel completed at once. Bytes keep their order;
a direction holds at most HELD bytes in flight, so a slow reader slows the writer as
a real link would. Prints "ready" on standard output once every LISTEN accepts.
"""
import asyncio
import collections
import socket
import sys

HELD = 4 << 20
CHUNK = 64 << 10


async def pump(reader, writer, delay, not_before):
    """Copies reader to writer, each chunk written `delay` seconds after it arrived."""
    loop = asyncio.get_running_loop()
    queue = collections.deque()  # (due, bytes or None at the end)
    held = 0
    arrived = asyncio.Event()
    room = asyncio.Event()
    room.set()

    async def read():
        nonlocal held
        while True:
            await room.wait()
            try:
                data = await reader.read(CHUNK)
            except (ConnectionError, OSError):
                data = b""
            queue.append((max(loop.time() + delay, not_before), data or None))
            arrived.set()
            if not data:
                return
            held += len(data)
            if held > HELD:
                room.clear()

    async def write():
        nonlocal held
        while True:
            await arrived.wait()
            due, data = queue.popleft()
            if not queue:
                arrived.clear()
            pause = due - loop.time()
            if pause > 0:
                await asyncio.sleep(pause)
            if data is None:
                if writer.can_write_eof():
                    writer.write_eof()
                return
            writer.write(data)
            await writer.drain()
            held -= len(data)
            if held <= HELD:
                room.set()

    reading = asyncio.ensure_future(read())
    try:
        await write()
    finally:
        reading.cancel()


def no_delay(writer):
    sock = writer.get_extra_info("socket")
    if sock is not None:
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)


async def relay(client_reader, client_writer, target, rtt):
    loop = asyncio.get_running_loop()
    accepted = loop.time()
    try:
        server_reader, server_writer = await asyncio.open_connection(*target)
    except OSError:
        client_writer.close()
        return
    no_delay(client_writer)
    no_delay(server_writer)
    up = pump(client_reader, server_writer, rtt / 2, accepted + 1.5 * rtt)
    down = pump(server_reader, client_writer, rtt / 2, 0)
    try:
        await asyncio.gather(up, down)
    except (ConnectionError, OSError):
        pass
    finally:
        for writer in (client_writer, server_writer):
            writer.close()


def address(text):
    host, _, port = text.rpartition(":")
    return host, int(port)


async def main(rtt_ms, routes):
    rtt = rtt_ms / 1000
    servers = []
    for route in routes:
        listen, _, target = route.partition("=")
        target = address(target)
        servers.append(await asyncio.start_server(
            lambda r, w, target=target: relay(r, w, target, rtt), *address(listen),
            reuse_address=True, backlog=1024))
    print("ready", flush=True)
    await asyncio.gather(*(server.serve_forever() for server in servers))


if __name__ == "__main__":
    if len(sys.argv) < 3 or "=" not in sys.argv[2]:
        sys.exit(__doc__)
    try:
        asyncio.run(main(float(sys.argv[1]), sys.argv[2:]))
    except KeyboardInterrupt:
        pass
