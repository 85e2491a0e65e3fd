#!/usr/bin/env python3
"""Emits the generated Lua bindings from their description files.

Usage: bindgen.py --out DIR MODULE.module [CLASSES.bind ...]
       bindgen.py --list-outputs MODULE.module [CLASSES.bind ...]

A module file names the module's Lua table, its registration function, the
totals it must reach and every class in registration order. Class files hold
the entries of the classes that are described. See README.md beside this file
for the format. Only the Python standard library is used.
"""

import argparse
import os
import sys

# The generator runs from the source tree during builds: leave no caches there.
sys.dont_write_bytecode = True

from bindgen_model import DescriptionError, load_module
from bindgen_emit import emit_class_file, emit_module_file, output_names


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", help="folder the C++ files are written to")
    parser.add_argument("--list-outputs", action="store_true")
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("module")
    parser.add_argument("classes", nargs="*")
    args = parser.parse_args(argv)

    try:
        module = load_module(args.module, args.classes)
    except DescriptionError as err:
        print("bindgen: error: %s" % err, file=sys.stderr)
        return 1

    if args.list_outputs:
        print(";".join(output_names(module)))
        return 0

    if not args.quiet:
        pending = [c for c in module.order if c.status == "pending"]
        typeonly = [c for c in module.order if c.status == "typeonly"]
        if pending:
            print("bindgen: %s: %d pending classes (not emitted): %s"
                  % (module.name, len(pending), " ".join(c.lua for c in pending)))
        if typeonly:
            print("bindgen: %s: %d classes registered without entries yet: %s"
                  % (module.name, len(typeonly), " ".join(c.lua for c in typeonly)))

    if not args.out:
        return 0
    os.makedirs(args.out, exist_ok=True)
    files = {}
    for bind in module.bind_files:
        name, text = emit_class_file(module, bind)
        files[name] = text
    name, text = emit_module_file(module)
    files[name] = text
    for name, text in files.items():
        path = os.path.join(args.out, name)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        else:
            # Keep the build from re-running the command: the output is newer.
            os.utime(path, None)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
