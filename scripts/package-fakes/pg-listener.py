#!/usr/bin/python3
"""A fake database server as a member would set one up to catch the login of another.

  pg-listener.py RECORD READY ADDRESS...

ADDRESS is unix:FOLDER (listens on FOLDER/.s.PGSQL.5432, open to every local user) or
tcp:HOST (any free port). Every byte a client sends is appended to RECORD, each connection
opened by a line "[conexión]". It answers as a server that wants the password in clear:
"no TLS" to a TLS or GSS request, then the cleartext-password request. Once it listens, READY
holds its process id and, for each tcp address, "HOST,PORT".
"""
import os
import socket
import sys
import threading

NO_ENCRYPTION = b"N"
CLEARTEXT_PASSWORD = b"R\x00\x00\x00\x08\x00\x00\x00\x03"
ENCRYPTION_REQUEST = b"\x04\xd2"  # 80877103 (TLS) and 80877104 (GSS) start so


def serve(conn, record, lock):
    with conn:
        with lock:
            record.write("[conexión]\n".encode())
        while True:
            try:
                data = conn.recv(65536)
            except OSError:
                return
            if not data:
                return
            with lock:
                record.write(data)
            try:
                if len(data) == 8 and data[4:6] == ENCRYPTION_REQUEST:
                    conn.sendall(NO_ENCRYPTION)
                else:
                    conn.sendall(CLEARTEXT_PASSWORD)
            except OSError:
                return


def accept(server, record, lock):
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn, record, lock), daemon=True).start()


def main():
    record = open(sys.argv[1], "ab", buffering=0)
    lock = threading.Lock()
    ready = [str(os.getpid())]
    servers = []
    for address in sys.argv[3:]:
        kind, _, where = address.partition(":")
        if kind == "unix":
            path = os.path.join(where, ".s.PGSQL.5432")
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.bind(path)
            os.chmod(path, 0o777)
        else:
            server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            server.bind((where, 0))
            ready.append("%s,%d" % (where, server.getsockname()[1]))
        server.listen(16)
        servers.append(server)
    for server in servers[1:]:
        threading.Thread(target=accept, args=(server, record, lock), daemon=True).start()
    with open(sys.argv[2] + ".tmp", "w") as f:
        f.write("\n".join(ready) + "\n")
    os.rename(sys.argv[2] + ".tmp", sys.argv[2])
    accept(servers[0], record, lock)


if __name__ == "__main__":
    main()
