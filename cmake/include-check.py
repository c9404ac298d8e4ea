#!/usr/bin/env python3
"""Compiler launcher of the include check (cmake/IncludeCheck.cmake).

Ninja hands it the command that would compile one file with g++ against the
target's precompiled header. It checks the file with clang++ for its errors
only instead: clang reads its own precompiled header lazily, so a file costs a
fraction of what g++ needs to load its 300 MB header. The clang header is made
once per g++ header, next to it, and again whenever g++'s is rebuilt. The
targets that share a g++ header differ only in the Qt modules they name
(QT_*_LIB) and their include folders, which the header's Qt code does not
look at, so one clang header serves them all without checking their flags.
Afterwards the object path is left behind as a stamp, so that Ninja checks the
file again only when it or a header it includes changes.
"""
import fcntl
import os
import subprocess
import sys

CLANG = "clang++"


def split_command(argv):
    """Returns (flags, pch header, source, object, depfile args) of a g++ command."""
    flags, depfile = [], []
    header = source = output = None
    args = iter(argv[2:])  # argv[1] is the compiler
    for arg in args:
        if arg == "-o":
            output = next(args)
        elif arg == "-c":
            source = next(args)
        elif arg == "-include":
            name = next(args)
            if name.endswith("cmake_pch.hxx"):
                header = name
            else:
                flags += [arg, name]
        elif arg in ("-MT", "-MF"):
            depfile += [arg, next(args)]
        elif arg == "-MD":
            depfile.append(arg)
        else:
            flags.append(arg)
    return flags, header, source, output, depfile


def clang_header(flags, header):
    """The clang precompiled header for these flags, made when missing or stale."""
    gch = header + ".gch"
    stamp = str(os.stat(gch).st_mtime_ns) if os.path.exists(gch) else "none"
    pch = os.path.join(os.path.dirname(header), "cmake_pch.hxx.clang.pch")
    with open(pch + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # one maker; the other checks wait for it
        made_from = pch + ".from"
        if os.path.exists(pch) and os.path.exists(made_from) and open(made_from).read() == stamp:
            return pch
        partial = pch + ".partial"
        made = subprocess.run([CLANG] + flags + ["-w", "-fpch-instantiate-templates", "-Xclang", "-fno-pch-timestamp",
                               "-x", "c++-header", header, "-o", partial])
        if made.returncode != 0:
            sys.exit(made.returncode)
        os.replace(partial, pch)
        with open(made_from, "w") as f:
            f.write(stamp)
    return pch


def main():
    flags, header, source, output, depfile = split_command(sys.argv)
    if source is None or output is None:
        sys.exit("include-check: no -c <source> -o <object> in the command")
    command = [CLANG] + flags + ["-w", "-fsyntax-only"] + depfile
    if header:
        command += ["-include-pch", clang_header(flags, header), "-Xclang", "-fno-validate-pch"]
    checked = subprocess.run(command + [source])
    if checked.returncode != 0:
        sys.exit(checked.returncode)
    open(output, "w").close()


if __name__ == "__main__":
    main()
