#!/usr/bin/env python3
"""Emits the generated Lua bindings from their description files.

Usage: bindgen.py --out DIR MODULE.module [CLASSES.bind ...]
       bindgen.py --list-outputs MODULE.module [CLASSES.bind ...]
       bindgen.py --pending MODULE.module [CLASSES.bind ...]
       bindgen.py --index FILE.cpp MODULE.module ...

A module file names the module's Lua table, its registration function, the
totals it must reach and every class in registration order. Class files hold
the entries of the classes that are described. --index writes the list of all
modules (their names, tables, registrations and manifests). See README.md
beside this file for the format. Only the Python standard library is used.
"""

import argparse
import os
import sys

# The generator runs from the source tree during builds: leave no caches there.
sys.dont_write_bytecode = True

from bindgen_model import DescriptionError, load_module, module_bind_files, pending_report
from bindgen_emit import emit_class_file, emit_index_file, emit_module_file, output_names


def write_if_changed(folder, name, text):
    """Writes only what changed, so that the build recompiles only that: the
    build tool re-reads the outputs' times after the generator ran."""
    path = os.path.join(folder, name)
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", help="folder the C++ files are written to")
    parser.add_argument("--list-outputs", action="store_true")
    parser.add_argument("--pending", action="store_true",
                        help="print the classes not emitted yet or without entries or counts")
    parser.add_argument("--index", metavar="FILE", help="write the list of the given modules")
    parser.add_argument("--quiet", action="store_true", help="accepted for older callers; the default")
    parser.add_argument("module")
    parser.add_argument("classes", nargs="*")
    args = parser.parse_args(argv)

    try:
        if args.index:
            modules = []
            for path in [args.module] + args.classes:
                folder = os.path.dirname(os.path.abspath(path))
                name = os.path.splitext(os.path.basename(path))[0]
                modules.append(load_module(path, module_bind_files(folder, name)))
            folder = os.path.dirname(os.path.abspath(args.index)) or "."
            os.makedirs(folder, exist_ok=True)
            _, text = emit_index_file(modules)
            write_if_changed(folder, os.path.basename(args.index), text)
            return 0
        module = load_module(args.module, args.classes)
    except DescriptionError as err:
        print("bindgen: error: %s" % err, file=sys.stderr)
        # A total that is off: what is still missing helps to find why.
        for line in pending_report(getattr(err, "module", None)) if hasattr(err, "module") else []:
            print(line, file=sys.stderr)
        return 1

    if args.list_outputs:
        print(";".join(output_names(module)))
        return 0

    if args.pending:
        for line in pending_report(module):
            print(line)

    if not args.out:
        return 0
    os.makedirs(args.out, exist_ok=True)
    for bind in module.bind_files:
        name, text = emit_class_file(module, bind)
        write_if_changed(args.out, name, text)
    name, text = emit_module_file(module)
    write_if_changed(args.out, name, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
