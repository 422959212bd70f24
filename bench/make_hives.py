#!/usr/bin/env python3
"""Writes a settings file for the benchmarks. Usage: make_hives.py KIND FILE START_DIR

game10mb   10 MB: the game's values, then other programs' values
other10mb  10 MB of other programs' values, without the game's (as Очистить реестр leaves it)
deep1mb    1 MB: 960 keys, each 511 levels deep (past the limit of 200,000 keys and values)
deep       390 keys, each 511 levels deep (199,291 keys, just within the limit)
flat16mb   16 MB of flat keys, each with one long value (within the limits)
short16mb  16 MB of flat keys, each with one short value (past the limit of keys and values)
"""
import sys

kind, path, start = sys.argv[1:4]
LIMIT = 16 * 1024 * 1024
with open(path, "w") as f:
    f.write("REGEDIT4\n")
    if kind == "game10mb":
        f.write("\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n")
        f.write(f'"InstDir"="{start}/"\n"SkinPath"="{start}/skin/"\n')
        f.write('"Pos1Name"="Ulmeno"\n"Pos1Xod"=dword:0000001d\n"Pos2Name"=""\n')
        f.write('"Pos2Xod"=dword:00000032\n"Pos3Name"=""\n"Pos3Xod"=dword:0000004b\n')
    if kind in ("game10mb", "other10mb"):
        f.write("\n; values of other programs\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n")
        i = 0
        while f.tell() < 10_000_000:
            f.write(f'"Value{i}"="some text of a value, long enough for ten megabytes in all"\n')
            f.write(f'"Count{i}"=dword:{i:08x}\n')
            i += 1
    elif kind in ("deep1mb", "deep"):
        for key in range(960 if kind == "deep1mb" else 390):
            f.write(f"\n[HKEY_LOCAL_MACHINE\\k{key:03d}" + "\\a" * 510 + "]\n")
    else:
        f.write("\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n")
        f.write(f'"InstDir"="{start}/"\n"SkinPath"="{start}/skin/"\n')
        value = "v" * (118 if kind == "flat16mb" else 1)
        i = 0
        while f.tell() < LIMIT - 300:
            f.write(f'\n[HKEY_LOCAL_MACHINE\\Software\\Other\\Key{i:06d}]\n"Value"="{value}"\n')
            i += 1
