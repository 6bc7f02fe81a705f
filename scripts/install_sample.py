#!/usr/bin/env python3
"""Installs the built distribution onto a drive with the built installer itself, as a user
who accepts every default would: destination C:\\Z, boot drive C, both start-up files
updated. The installer runs in a pseudo-terminal of its own, so nothing shows.

    install_sample.py DISTRIBUTION DRIVE [SYSTEM]

DISTRIBUTION is the distribution directory (build/dist, its INSTALL.EXE is run); DRIVE the
host directory that becomes drive C:; SYSTEM the ZK_SYSTEM to install for (dos by default).
Exits with 0 once the installer says it succeeded, 1 otherwise.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

# What the installer shows, and what a user who takes the defaults types then.
PROMPTS = [
    b"Where do you want Zk installed?",
    b"Which drive do you boot from?",
    b"Update the autoexec.bat file?",
    (b"examined and updated if neccesary?", b"Update the config.sys file?"),
]
SUCCESS = b"Zk has been successfully installed."


def main():
    if len(sys.argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    dist, drive = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    system = sys.argv[3] if len(sys.argv) == 4 else "dos"
    installer = os.path.join(dist, "INSTALL.EXE")
    env = dict(os.environ, ZK_DRIVES="C=" + drive, ZK_SYSTEM=system, TERM="xterm-256color")
    env.pop("NO_COLOR", None)
    pid, master = pty.fork()
    if pid == 0:
        # The size is set before the installer starts: set from the parent after the fork,
        # it could come too late, and the installer would find a terminal of 0 x 0.
        fcntl.ioctl(sys.stdin.fileno(), termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(drive)
        os.execve(installer, [installer], env)
    screen = b""
    step = 0
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.2)
        if not ready:
            continue
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        screen += data
        if b"\x1b[c" in data:  # the keyboard probe asks what the terminal is
            os.write(master, b"\x1b[?62;22c")
        if step < len(PROMPTS):
            wanted = PROMPTS[step] if isinstance(PROMPTS[step], tuple) else (PROMPTS[step],)
            if any(text in screen for text in wanted):
                screen = b""
                step += 1
                os.write(master, b"\r")
    _, status = os.waitpid(pid, 0)
    if SUCCESS in screen and os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0:
        return 0
    sys.stderr.write("the installer did not finish (its last screen is not the success text)\n")
    return 1


if __name__ == "__main__":
    sys.exit(main())
