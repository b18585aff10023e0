#!/usr/bin/env python3
"""A stand-in for the program that the host starts: it publishes ipc.json in VORQ_DATA_DIR after a
short delay, takes one request, answers "ok" and keeps the request in `received` beside ipc.json."""
import json
import os
import socket
import time

folder = os.environ["VORQ_DATA_DIR"]
os.makedirs(folder, exist_ok=True)
time.sleep(0.5)  # the host must keep offering while the program starts
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
endpoint = {"port": server.getsockname()[1], "token": "ab" * 32, "pid": os.getpid()}
with open(os.path.join(folder, "ipc.json.tmp"), "w") as f:
    json.dump(endpoint, f)
os.replace(os.path.join(folder, "ipc.json.tmp"), os.path.join(folder, "ipc.json"))
connection, _ = server.accept()
request = b""
while not request.endswith(b"\n"):
    chunk = connection.recv(65536)
    if not chunk:
        break
    request += chunk
# Kept before the answer: the test reads it as soon as the host has its "ok".
with open(os.path.join(folder, "received.tmp"), "wb") as f:
    f.write(request)
os.replace(os.path.join(folder, "received.tmp"), os.path.join(folder, "received"))
connection.sendall(b"ok\n")
connection.close()
