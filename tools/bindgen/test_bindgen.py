#!/usr/bin/env python3
"""Checks of the description reader and the emitter: python3 test_bindgen.py"""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bindgen_model import DescriptionError, load_module  # noqa: E402
from bindgen_emit import emit_class_file, emit_module_file  # noqa: E402

MODULE = """module cc
register register_all_kiln
totals classes=3 entries=4
class cc.Ref - 1
class cc.Node cc.Ref 3
class cc.Later cc.Node 0 pending
"""

CLASSES = """class cc.Ref kiln::Ref core/Ref.h
  m retain()
class cc.Node kiln::Node scene/Node.h
  m addChild (cc.Node) | (cc.Node, int) expects=2
  m removeChild(cc.Node!, bool=true)
  s create() -> cc.Node
"""


class Descriptions:
    def __init__(self, module=MODULE, classes=CLASSES):
        self.dir = tempfile.TemporaryDirectory()
        self.module = os.path.join(self.dir.name, "cc.module")
        self.classes = os.path.join(self.dir.name, "core.bind")
        with open(self.module, "w") as f:
            f.write(module)
        with open(self.classes, "w") as f:
            f.write(classes)

    def load(self):
        try:
            return load_module(self.module, [self.classes])
        finally:
            self.dir.cleanup()


class TotalsTest(unittest.TestCase):
    def test_matching_descriptions_load(self):
        mod = Descriptions().load()
        self.assertEqual([c.lua for c in mod.order], ["cc.Ref", "cc.Node", "cc.Later"])
        self.assertEqual(mod.by_lua["cc.Later"].status, "pending")

    def test_mismatches_fail(self):
        cases = [
            ("class count", MODULE.replace("classes=3", "classes=4"), CLASSES, "lists 3 classes"),
            ("entry total", MODULE.replace("entries=4", "entries=5"), CLASSES, "declares 4 entries"),
            ("class entries", MODULE, CLASSES.replace("  m retain()\n", ""), "cc.Ref has 0 entries"),
            ("base order", MODULE.replace("class cc.Ref - 1\nclass cc.Node cc.Ref 3",
                                          "class cc.Node cc.Ref 3\nclass cc.Ref - 1"), CLASSES, "before its base"),
            ("undescribed", MODULE, CLASSES.split("class cc.Node")[0], "not described"),
            ("overload without expects", MODULE, CLASSES.replace(" expects=2", ""), "needs expects"),
            ("unknown object type", MODULE, CLASSES.replace("(cc.Node, int)", "(cc.Nope, int)"), "no native type"),
        ]
        for name, module, classes, message in cases:
            with self.subTest(name):
                with self.assertRaises(DescriptionError) as ctx:
                    Descriptions(module, classes).load()
                self.assertIn(message, str(ctx.exception))


class EmitTest(unittest.TestCase):
    def emitted(self, module=MODULE):
        mod = Descriptions(module).load()
        _, text = emit_class_file(mod, mod.bind_files[0])
        _, reg = emit_module_file(mod)
        return text, reg

    def test_error_forms_follow_the_entry_kind(self):
        text, _ = self.emitted()
        self.assertIn('err.count("cc.Node:addChild", argc, 2, kiln::bind::kCountInstance)', text)
        self.assertIn('err.count("cc.Node:create", argc, 0, kiln::bind::kCountStatic)', text)
        self.assertIn('if (argc < 1 || argc > 2) return err.count("cc.Node:removeChild", argc, 1,', text)
        self.assertIn('err.invalid("lua_kiln_Node_removeChild")', text)
        self.assertIn("kiln::bind::argLive(L, 2, &a0, \"cc.Node\")", text)

    def test_registration_order_and_pending(self):
        _, reg = self.emitted()
        self.assertLess(reg.index("lua_register_kiln_Ref(L);"), reg.index("lua_register_kiln_Node(L);"))
        self.assertIn("// cc.Later: pending", reg)
        self.assertNotIn("lua_register_kiln_Later(L);", reg)

    def test_module_word_goes_into_function_names(self):
        text, reg = self.emitted(MODULE.replace("register register_all_kiln", "register register_all_kiln_ui\nword ui"))
        self.assertIn("static int lua_kiln_ui_Node_addChild(lua_State* L)", text)
        self.assertIn("int lua_register_kiln_ui_Node(lua_State* L)", text)
        self.assertIn("int register_all_kiln_ui(lua_State* L)", reg)

    def test_a_module_may_write_into_another_table_over_a_typed_base(self):
        module = ("module extra\ntable cc\nregister register_all_extra\ntotals classes=1 entries=1\n"
                  "type cc.Node kiln::Node scene/Node.h\nclass cc.Extra cc.Node 1\n")
        classes = "class cc.Extra kiln::Extra extra/Extra.h\n  s create() -> cc.Extra\n"
        d = Descriptions(module, classes)
        mod = d.load()
        _, reg = emit_module_file(mod)
        self.assertIn('tolua_module(L, "cc", 0);', reg)
        self.assertIn("const char* const* extraBindingManifest();", reg)
        with self.assertRaises(DescriptionError):
            Descriptions(module.replace("type cc.Node kiln::Node scene/Node.h\n", ""), classes).load()


if __name__ == "__main__":
    unittest.main()
