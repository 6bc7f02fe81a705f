#!/usr/bin/env python3
"""Makes a small ready installation for trying the programs: Z.ENV, ZK.HLP and a MAC
directory in one host directory.

    make_sample.py HOST_DIRECTORY DOS_DIRECTORY [ZKCOMP]

HOST_DIRECTORY is where the files go; DOS_DIRECTORY is the same place as the programs see it
through the drive map (for example C:\\ZK), used for the directory lines of Z.ENV. With
ZKCOMP, the path of the built macro compiler, the MAC directory also gets two compiled macros
made from sources of the distribution, and a macro set that names them.
"""
import os
import shutil
import struct
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Two macro sources of the distribution, compiled into the sample's MAC directory.
MACROS = ["RULER", "OPENLINE"]
MACRO_SET = ("EDIT.SET", "RULER,OPENLINE, , , , , , , , ,")

# The editor's functions and the keys they are bound to; the key texts are names of the
# keyboard map key-name table ("Shft" or "Ctrl" followed by an arrow character for the arrow
# keys, one blank for a function without a key).
FUNCTIONS = [
    ("Save file", "F2"),
    ("Quit", "F3"),
    ("Next window", "F4"),
    ("Search forward", "F5"),
    ("Search backward", "ShftF5"),
    ("Translate", "F6"),
    ("Record macro", "F7"),
    ("Play macro", "F8"),
    ("Compile", "F9"),
    ("Execute command", "F10"),
    ("Insert/Typeover", "Ins"),
    ("Paste clipboard", "ShftIns"),
    ("Copy to clipboard", "CtrlIns"),
    ("Cut to clipboard", "ShftDel"),
    ("Delete line", "CtrlY"),
    ("Undo", "AltU"),
    ("Mark block", "AltM"),
    ("Mark line", "AltL"),
    ("Top of file", "CtrlPgUp"),
    ("End of file", "CtrlPgDn"),
    ("Word \x1b", "Ctrl\x1b"),
    ("Word \x1a", "Ctrl\x1a"),
    ("Scroll \x18", "Shft\x18"),
    ("Scroll \x19", "Shft\x19"),
    ("Start of line", "ShftHome"),
    ("Go to line", "CtrlG"),
    ("Query", "AltQ"),
    ("Directory", "AltD"),
    ("Split line", "CtrlEnter"),
    ("Centre line", "Center"),
    ("Sort block", " "),
]

# Headings that the editor shows between the groups of its help; the second offset list of
# the file points at them.
HEADINGS = [
    "Zk standard keys",
    "Files and windows",
    "Editing",
    "Cursor movement",
]


def help_file():
    header = [0x4B5A, 0x0100]           # any non-zero words
    after_header = 0x0001               # not interpreted by the companion programs
    text = bytearray()
    heading_offsets = []
    entry_offsets = []
    # Offsets of help entries must exceed 256: the headings and an introduction come first.
    fixed = 2 * (len(header) + 1 + 1 + len(FUNCTIONS) + 1 + len(HEADINGS) + 1)
    intro = ("Press the key shown after a function to use it. Keys can be moved to other "
             "functions with the keyboard map editor of setup; the editor then reads the "
             "map and its help file from the Z directory. ")
    for heading in HEADINGS:
        heading_offsets.append(fixed + len(text))
        text += heading.encode("latin-1") + b"\0"
    text += intro.encode("latin-1") * 2 + b"\0"
    for name, key in FUNCTIONS:
        entry_offsets.append(fixed + len(text))
        text += (name + "\t" + key).encode("latin-1") + b"\0"
    assert entry_offsets[0] > 256
    words = header + [0, after_header] + entry_offsets + [0] + heading_offsets + [0]
    data = struct.pack("<%dH" % len(words), *words) + bytes(text)
    assert len(data) < 8192
    return data


def settings_file(dos_directory):
    lines = [
        "TOG=1,0,0,5,3,66,1,1,0,1,0,63,1,1,1,,0,,,,,15,0,2,0,1,1,1,,0,0,,,32,64,8,",
        "SKIP=OBJ,EXE,COM,LIB",
        "TAB=9,17,25,33,41,49,57,65,73",
        "QPATH=.",
        "MACS=EDIT",
        "MAC=%s\\MAC" % dos_directory,
        "RES=%s" % dos_directory,
        "TEMP=%s" % dos_directory,
        "COMP.ASM=masm %;",
        "COMP.C=cc -c %",
        "COMP.PAS=tpc %",
        "TAB.ASM=9,17,25,33,41,R72",
        "TAB.C=5,9,13,17,21,25",
        "TAB.DOC=9,17,R65",
        "PATH.SRC=C:\\SRC\\*.C;C:\\SRC\\*.H;",
        "PATH.TEXT=C:\\TEXT;C:\\DOCS",
        "QREF.FIXME=FIXME|XXX",
        "QREF.TODO=TODO FIXME",
    ]
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def compile_macros(zkcomp, host, dos):
    """Compiles the sources with our own Zkcomp, which finds the MAC directory through Z and
    the MAC= line just written."""
    mac = os.path.join(host, "MAC")
    # The drive's root: the host directory less the components of the DOS path.
    components = [part for part in dos.split(":", 1)[-1].split("\\") if part]
    root = os.path.abspath(host)
    for _ in components:
        root = os.path.dirname(root)
    env = dict(os.environ, Z=dos, ZK_DRIVES="%s=%s" % (dos[0], root))
    for name in MACROS:
        shutil.copyfile(os.path.join(REPO, "install", "dist", "MAC", name + ".MMM"),
                        os.path.join(mac, name + ".MMM"))
        result = subprocess.run([os.path.abspath(zkcomp), name + ".MMM"], cwd=mac, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0 or not os.path.exists(os.path.join(mac, name + ".MAC")):
            sys.stderr.write("Zkcomp could not compile %s.MMM: %s" %
                             (name, result.stdout.decode("latin-1")))
            return False
    with open(os.path.join(mac, MACRO_SET[0]), "wb") as out:
        out.write((MACRO_SET[1] + "\r\n").encode("latin-1"))
    return True


def main():
    if len(sys.argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    host, dos = sys.argv[1], sys.argv[2].rstrip("\\")
    os.makedirs(os.path.join(host, "MAC"), exist_ok=True)
    with open(os.path.join(host, "Z.ENV"), "wb") as out:
        out.write(settings_file(dos))
    with open(os.path.join(host, "ZK.HLP"), "wb") as out:
        out.write(help_file())
    if len(sys.argv) == 4 and not compile_macros(sys.argv[3], host, dos):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
