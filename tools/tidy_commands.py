#!/usr/bin/env python3
"""Writes a compile_commands.json for clang-tidy from the default build's.

The default build compiles in unity batches with GCC's precompiled headers, so its database names
the batch files and GCC-only flags. This gives every source file of src/ its own entry with its
target's flags, without the precompiled header and the GCC-only options, so that clang-tidy can
read each file on its own.

Usage: tidy_commands.py <build dir> <output dir>
"""
import json
import re
import shlex
import sys
from pathlib import Path

GCC_ONLY = {"-Wno-subobject-linkage", "-Winvalid-pch", "-Werror"}


def clean(arguments):
    out = []
    skip = False
    for i, arg in enumerate(arguments):
        if skip:
            skip = False
            continue
        if arg == "-include" and i + 1 < len(arguments) and arguments[i + 1].endswith("cmake_pch.hxx"):
            skip = True
            continue
        if arg in ("-o", "-c"):
            skip = True
            continue
        if arg in GCC_ONLY or arg.startswith("--param=ggc-"):
            continue
        out.append(arg)
    return out


def main():
    build, output = Path(sys.argv[1]), Path(sys.argv[2])
    source_root = Path(__file__).resolve().parent.parent / "src"
    entries = {}
    for entry in json.loads((build / "compile_commands.json").read_text()):
        arguments = clean(entry.get("arguments") or shlex.split(entry["command"]))
        batch = Path(entry["file"])
        if "/Unity/unity_" in str(batch):
            sources = re.findall(r'#include "([^"]+)"', batch.read_text())
        else:
            sources = [str(batch)]
        for source in sources:
            path = Path(source).resolve()
            if source_root not in path.parents or path.suffix != ".cpp":
                continue
            entries[str(path)] = {
                "directory": entry["directory"],
                "file": str(path),
                "arguments": arguments + ["-c", str(path)],
            }
    output.mkdir(parents=True, exist_ok=True)
    (output / "compile_commands.json").write_text(json.dumps(sorted(entries.values(), key=lambda e: e["file"]), indent=1))
    print(f"{len(entries)} source files in {output / 'compile_commands.json'}")


if __name__ == "__main__":
    main()
