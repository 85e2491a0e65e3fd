#!/usr/bin/env python3
"""Tests of the layer check on small engine trees made here."""

import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# core <- renderer <- scene (GL_DRAW_COMMANDS) <- director; editor/spine on scene.
TABLE = """\
core - 
renderer - core
scene gl core renderer
editor - core renderer scene
editor/spine - core editor renderer scene
director - core renderer scene
"""

GL_HEADER = """\
GL_APICALL void GL_APIENTRY glClear (GLbitfield mask);
GL_APICALL void GL_APIENTRY glViewport (GLint x, GLint y, GLsizei width, GLsizei height);
GL_APICALL const GLubyte *GL_APIENTRY glGetString (GLenum name);
"""


class Tree:
    """A temporary engine tree with the table, a GL header and an allow-list."""

    def __init__(self, files, allow=''):
        self._dir = tempfile.TemporaryDirectory()
        root = self._dir.name
        self.engine = os.path.join(root, 'engine')
        for area in ('core', 'renderer', 'scene', 'editor/spine', 'director', '3d'):
            os.makedirs(os.path.join(self.engine, area), exist_ok=True)
        for rel, text in files.items():
            path = os.path.join(self.engine, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(textwrap.dedent(text))
        self.table = os.path.join(root, 'areas.txt')
        with open(self.table, 'w') as f:
            f.write(TABLE)
        self.gl_header = os.path.join(root, 'gl2.h')
        with open(self.gl_header, 'w') as f:
            f.write(GL_HEADER)
        self.allow = os.path.join(root, 'allow.txt')
        with open(self.allow, 'w') as f:
            f.write(textwrap.dedent(allow))

    def run(self):
        areas = check_layers.read_areas(self.table)
        allow = check_layers.read_allow_list(self.allow)
        names = check_layers.gl_function_names([self.gl_header])
        problems, stale = check_layers.check(self.engine, areas, allow, names)
        return [(p[0], p[1], p[2]) for p in problems], [(s[0], s[1], s[2]) for s in stale]

    def close(self):
        self._dir.cleanup()


class LayerCheckTest(unittest.TestCase):
    def check(self, files, allow=''):
        tree = Tree(files, allow)
        self.addCleanup(tree.close)
        return tree.run()

    def test_includes_by_position_in_the_order(self):
        # (file, include, expected problem kind or None)
        cases = [
            ('scene/A.cpp', 'scene/B.h', None),                 # own area
            ('scene/A.cpp', 'renderer/R.h', None),              # direct DEPS
            ('scene/A.cpp', 'core/C.h', None),                  # transitive DEPS
            ('renderer/A.cpp', 'scene/S.h', 'include'),         # upward
            ('scene/A.cpp', 'director/D.h', 'include'),         # upward
            ('director/A.cpp', 'editor/E.h', 'include'),        # sideways
            ('editor/spine/A.cpp', 'editor/E.h', None),         # nested area on its parent
            ('editor/E.cpp', 'editor/spine/S.h', 'include'),    # parent on its nested area
            ('core/A.cpp', 'tarn/common/G.h', 'include'),       # the game
            ('renderer/A.cpp', '3d/Light.h', 'include'),        # a folder that is no area
            ('core/A.cpp', 'KaMessages.pb.h', None),            # not an engine path
            ('core/A.cpp', '../scene/S.h', 'include'),          # relative, upward
        ]
        for source, include, expected in cases:
            with self.subTest(source=source, include=include):
                problems, _ = self.check({source: '#include "%s"\n' % include})
                kinds = [p[2] for p in problems]
                self.assertEqual(kinds, [expected] if expected else [])
                if expected:
                    self.assertEqual(problems[0][:2], ('engine/' + source, 1))

    def test_gl_calls_only_in_renderer_and_draw_command_areas(self):
        call = 'void f() {\n    glClear(0);\n}\n'
        cases = [
            ('renderer/A.cpp', call, 0),
            ('scene/A.cpp', call, 0),                   # GL_DRAW_COMMANDS
            ('director/A.cpp', call, 1),
            ('core/A.h', 'inline void f() { glViewport(0, 0, 1, 1); }\n', 1),
            ('director/B.cpp', '// glClear(0) in a comment\n', 0),
            ('director/C.cpp', '/* glClear(0);\n glClear(0); */\n', 0),
            ('director/D.cpp', 'const char* s = "glClear(0)";\n', 0),
            ('director/E.cpp', 'void glClearLike(int);\nint x = view.glClear(0);\n', 0),
            ('director/F.cpp', 'GLView* glView = make(glGetStringLater);\n', 0),
        ]
        for source, text, count in cases:
            with self.subTest(source=source):
                problems, _ = self.check({source: text})
                self.assertEqual(len([p for p in problems if p[2] == 'gl']), count)

    def test_the_reported_line_is_the_calls_line(self):
        problems, _ = self.check({'director/A.cpp': '/* one\n two */\nint a;\nvoid f() { glClear(0); }\n'})
        self.assertEqual(problems, [('engine/director/A.cpp', 4, 'gl')])

    def test_allow_list_admits_its_entries_and_fails_stale_ones(self):
        files = {
            'renderer/Mesh.cpp': '#include "scene/Scene.h"\n',
            'director/View.cpp': 'void f() { glViewport(0, 0, 1, 1); }\n',
        }
        allow = '''\
            # why
            engine/renderer/Mesh.cpp include scene/Scene.h   # lights
            engine/director/View.cpp gl
            '''
        self.assertEqual(self.check(files, allow), ([], []))

        problems, stale = self.check(files, allow + 'engine/core/Gone.cpp include scene/X.h\n')
        self.assertEqual(problems, [])
        self.assertEqual(stale, [('engine/core/Gone.cpp', 'include', 'scene/X.h')])

        # An entry admits only its own file and header.
        problems, _ = self.check(dict(files, **{'renderer/Other.cpp': '#include "scene/Scene.h"\n'}),
                                 allow)
        self.assertEqual(problems, [('engine/renderer/Other.cpp', 1, 'include')])

    def test_malformed_allow_list_lines_are_refused(self):
        tree = Tree({}, 'engine/core/A.cpp includes scene/B.h\n')
        self.addCleanup(tree.close)
        with self.assertRaises(SystemExit):
            check_layers.read_allow_list(tree.allow)

    def test_files_outside_any_area_are_not_checked(self):
        problems, _ = self.check({'3d/Light.h': '#include "director/D.h"\nvoid f() { glClear(0); }\n'})
        self.assertEqual(problems, [])


if __name__ == '__main__':
    unittest.main()
