#!/usr/bin/env python3
"""Makes a small ready installation for trying the programs: Z.ENV, ZK.HLP and a MAC
directory in one host directory.

    make_sample.py HOST_DIRECTORY DOS_DIRECTORY STANDARD_HELP [ZKCOMP]

HOST_DIRECTORY is where the files go; DOS_DIRECTORY is the same place as the programs see it
through the drive map (for example C:\\ZK), used for the directory lines of Z.ENV.
STANDARD_HELP is the project's standard help file (the build's ZK.HLP, made by the CMake
target zk_standard_help), copied in as ZK.HLP. With ZKCOMP, the path of the built macro
compiler, the MAC directory also gets two compiled macros made from sources of the
distribution, and a macro set that names them.
"""
import os
import shutil
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Two macro sources of the distribution, compiled into the sample's MAC directory.
MACROS = ["RULER", "OPENLINE"]
MACRO_SET = ("EDIT.SET", "RULER,OPENLINE, , , , , , , , ,")

# The standard help file comes with the editor and is older than every keyboard map made
# from it (a map's help file as old as ZK.HLP counts as made for other functions).
STANDARD_HELP_TIME = 946684800  # 2000-01-01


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
    if len(sys.argv) not in (4, 5):
        sys.stderr.write(__doc__)
        return 2
    host, dos, standard_help = sys.argv[1], sys.argv[2].rstrip("\\"), sys.argv[3]
    os.makedirs(os.path.join(host, "MAC"), exist_ok=True)
    with open(os.path.join(host, "Z.ENV"), "wb") as out:
        out.write(settings_file(dos))
    target = os.path.join(host, "ZK.HLP")
    shutil.copyfile(standard_help, target)
    os.utime(target, (STANDARD_HELP_TIME, STANDARD_HELP_TIME))
    if len(sys.argv) == 5 and not compile_macros(sys.argv[4], host, dos):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
