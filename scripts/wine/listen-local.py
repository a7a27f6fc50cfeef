#!/usr/bin/env python3
"""Opens a listening TCP socket on 127.0.0.1, writes its port number to PORT_FD, and runs
COMMAND with the socket as standard input (the way inetd hands one over).

    listen-local.py PORT PORT_FD COMMAND...    PORT 0 lets the kernel choose a free port

Exits with status 3 when the port is taken.

Binding here, before COMMAND starts, gives the caller the real port even when the kernel
chose it, and leaves no moment in which another program could take it.
"""
import errno
import os
import socket
import sys


def main():
    port, port_fd, command = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # Connections of an earlier run still closing must not block the port.
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        listener.bind(("127.0.0.1", port))
    except OSError as error:
        print(f"cannot listen on 127.0.0.1:{port}: {error.strerror}", file=sys.stderr)
        sys.exit(3 if error.errno == errno.EADDRINUSE else 1)
    listener.listen(16)
    chosen_port = listener.getsockname()[1]
    os.dup2(listener.fileno(), 0)
    listener.close()
    os.write(port_fd, b"%d\n" % chosen_port)
    os.close(port_fd)
    os.execvp(command[0], command)


main()
