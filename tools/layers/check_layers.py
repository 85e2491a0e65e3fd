#!/usr/bin/env python3
"""The layer check: every engine include runs down the area order, and GL is
called only where it may be.

An area (engine/<path>/ with a CMakeLists.txt) may include its own headers and
those of the areas its DEPS reach, transitively. GL functions may be called in
the renderer and in areas declared with GL_DRAW_COMMANDS (their nodes' draw
commands), nowhere else. The build writes the table of areas this reads
(<build>/kiln-areas.txt: "<area> <gl|-> <areas it may include>...", lowest
first). What cannot go yet is listed in the allow-list, one entry per line:

    <file> include <header>    # why
    <file> gl                  # why

The list only shrinks: an entry that matches nothing fails the check too, so
that it is removed when its cause goes.

usage: check_layers.py --engine DIR --areas TABLE --allow FILE [--gl-header H...]
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cc', '.cpp')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
GL_DECL = re.compile(r'GL_APICALL\s+[\w\s\*]+?GL_APIENTRY\s+(gl\w+)\s*\(')
# Without the GL headers: any call of a name shaped like a GL entry point.
GL_CALL_FALLBACK = re.compile(r'(?<![\w.>:])(gl[A-Z]\w*)\s*\(')
# The game library's include root; the engine never includes it.
GAME_ROOT = 'tarn'


def read_areas(path):
    """{area: (may_call_gl, set of areas it may include, itself included)}."""
    areas = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            name, gl, deps = parts[0], parts[1] == 'gl', set(parts[2:])
            areas[name] = (gl, deps | {name})
    return areas


def read_allow_list(path):
    """[(file, kind, what, line number)]; kind is 'include' or 'gl'."""
    entries = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            text = line.split('#', 1)[0].split()
            if not text:
                continue
            if len(text) == 3 and text[1] == 'include':
                entries.append((text[0], 'include', text[2], number))
            elif len(text) == 2 and text[1] == 'gl':
                entries.append((text[0], 'gl', '', number))
            else:
                raise SystemExit('%s:%d: expected "<file> include <header>" or "<file> gl"'
                                 % (path, number))
    return entries


def gl_function_names(headers):
    names = set()
    for header in headers:
        if os.path.exists(header):
            with open(header, errors='replace') as f:
                names.update(GL_DECL.findall(f.read()))
    return names


def strip_comments_and_strings(text):
    """The code with comments, string and character literals blanked (line
    breaks kept, so that line numbers still hold)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(' ')
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def owner(rel, areas):
    """The area whose folder holds an engine-relative path (the deepest one)."""
    best = None
    for area in areas:
        if rel.startswith(area + '/') and (best is None or len(area) > len(best)):
            best = area
    return best


def check(engine, areas, allow, gl_names):
    """Returns (problems, stale allow-list entries). A problem is
    (file, line, kind, what, message)."""
    top_folders = {d for d in os.listdir(engine) if os.path.isdir(os.path.join(engine, d))}
    if gl_names:
        gl_call = re.compile(r'(?<![\w.>:])(' + '|'.join(sorted(gl_names)) + r')\s*\(')
    else:
        gl_call = GL_CALL_FALLBACK
    problems = []
    for folder, dirs, files in os.walk(engine):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, engine)
            area = owner(rel, areas)
            if area is None:
                continue  # not built as part of any area
            shown = os.path.join('engine', rel)
            may_gl, reach = areas[area]
            with open(path, errors='replace') as f:
                text = f.read()
            for number, line in enumerate(text.split('\n'), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                if target.startswith('.'):
                    target = os.path.relpath(
                        os.path.normpath(os.path.join(os.path.dirname(path), target)), engine)
                first = target.split('/', 1)[0]
                if first == GAME_ROOT:
                    problems.append((shown, number, 'include', m.group(1),
                                     'the engine includes the game (%s)' % m.group(1)))
                    continue
                to = owner(target, areas)
                if to is None:
                    if '/' in target and first in top_folders:
                        problems.append((shown, number, 'include', m.group(1),
                                         '%s is in no area' % m.group(1)))
                    continue
                if to not in reach:
                    problems.append((shown, number, 'include', m.group(1),
                                     'area %s includes %s of area %s, which is not below it'
                                     % (area, m.group(1), to)))
            if area == 'renderer' or may_gl:
                continue
            code = strip_comments_and_strings(text)
            for number, line in enumerate(code.split('\n'), 1):
                m = gl_call.search(line)
                if m:
                    problems.append((shown, number, 'gl', '',
                                     'area %s calls %s (GL is called in renderer and in '
                                     'GL_DRAW_COMMANDS areas only)' % (area, m.group(1))))

    used = set()
    kept = []
    for problem in problems:
        file, _, kind, what, _ = problem
        match = [e for e in allow if e[0] == file and e[1] == kind and e[2] == what]
        if match:
            used.update(e[3] for e in match)
        else:
            kept.append(problem)
    stale = [e for e in allow if e[3] not in used]
    return kept, stale


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--engine', required=True)
    parser.add_argument('--areas', required=True)
    parser.add_argument('--allow', required=True)
    parser.add_argument('--gl-header', action='append', default=[])
    args = parser.parse_args(argv)

    areas = read_areas(args.areas)
    allow = read_allow_list(args.allow)
    problems, stale = check(args.engine, areas, allow, gl_function_names(args.gl_header))
    for file, number, _, _, message in problems:
        print('%s:%d: %s' % (file, number, message))
    for file, kind, what, number in stale:
        print('%s:%d: allow-list entry "%s %s %s" matches nothing: remove it (the list only '
              'shrinks)' % (args.allow, number, file, kind, what))
    if problems or stale:
        print('layer check: %d problem(s), %d stale allow-list entr%s'
              % (len(problems), len(stale), 'y' if len(stale) == 1 else 'ies'))
        return 1
    print('layer check: %d areas, every include and GL call in order' % len(areas))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
