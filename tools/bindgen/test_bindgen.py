#!/usr/bin/env python3
"""Checks of the description reader and the emitter: python3 test_bindgen.py"""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import contextlib  # noqa: E402
import io  # noqa: E402
import re  # noqa: E402
import shutil  # noqa: E402
import subprocess  # noqa: E402

import bindgen  # noqa: E402
from bindgen_model import DescriptionError, load_module, module_bind_files  # noqa: E402
from bindgen_emit import emit_class_file, emit_index_file, emit_module_file, output_names  # noqa: E402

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
    def setUp(self):
        quiet(self)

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
        self.assertIn("kiln::bind::argLive(L, 2, &a0, kClass_cc_Node)", text)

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


# A second module into the same Lua table, built on the first one's classes.
PHYS_MODULE = """module phys
table cc
word phys
register register_all_kiln_phys
uses cc
unbound cc.Hidden kiln::Hidden scene/Hidden.h
totals classes=3 entries=9
class cc.Body cc.Node 7
class cc.Shape cc.Ref 1
class cc.Joint cc.Hidden 1
"""

PHYS_CLASSES = """include physics/Material.h
class cc.Body kiln::Body physics/Body.h
  m addShape(cc.Node!, ints, floats)
  s onLast(handler) via=kiln::bind::lastFrameCallback
  m getShapes() -> Map<cc.Shape>
  m getMaterial() -> value(kiln::Material)
  m setMaterial(value(kiln::Material))
  m getSkeleton() -> opaque
  m getHidden() -> cc.Hidden
class cc.Shape kiln::Shape physics/Shape.h
  m getBlend() -> BlendFunc
class cc.Joint kiln::Joint physics/Joint.h
  m attach(cc.Hidden)
"""


def quiet(test):
    """assertIn without the whole generated text in the failure message."""
    def assert_in(member, container, msg=None):
        test.assertTrue(member in container, msg or "%r not in the emitted text" % (member,))
    test.assertIn = assert_in
    return test


class Folder:
    """Description files written into a temporary folder."""

    def __init__(self, files):
        self.dir = tempfile.TemporaryDirectory()
        for name, text in files.items():
            with open(self.path(name), "w") as f:
                f.write(text)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def load(self, name):
        try:
            return load_module(self.path(name + ".module"), module_bind_files(self.dir.name, name))
        finally:
            self.dir.cleanup()


def two_modules(phys_module=PHYS_MODULE, phys_classes=PHYS_CLASSES, module=MODULE):
    return Folder({"cc.module": module, "core.bind": CLASSES, "phys.module": phys_module,
                   "phys__bodies.bind": phys_classes})


class ModulesTest(unittest.TestCase):
    def setUp(self):
        quiet(self)

    def test_class_files_belong_to_the_module_named_before_the_double_underscore(self):
        folder = Folder({"core.bind": "", "more.bind": "", "phys__a.bind": "", "experimental_video__b.bind": "",
                         "phys.module": ""})
        try:
            names = lambda m: [os.path.basename(p) for p in module_bind_files(folder.dir.name, m)]
            self.assertEqual(names("cc"), ["core.bind", "more.bind"])
            self.assertEqual(names("phys"), ["phys__a.bind"])
            self.assertEqual(names("experimental_video"), ["experimental_video__b.bind"])
        finally:
            folder.dir.cleanup()

    def test_a_module_writes_into_a_shared_table_under_its_own_names(self):
        mod = two_modules().load("phys")
        self.assertEqual((mod.name, mod.table), ("phys", "cc"))
        self.assertEqual(output_names(mod), ["lua_phys_phys__bodies.cpp", "lua_phys_register.cpp"])
        name, reg = emit_module_file(mod)
        self.assertEqual(name, "lua_phys_register.cpp")
        self.assertIn('tolua_module(L, "cc", 0);', reg)
        self.assertIn("int register_all_kiln_phys(lua_State* L)", reg)
        self.assertIn("const char* const* kiln::bind::bindingManifest_phys()", reg)
        self.assertIn('"cc.Body", "getShapes",', reg)
        self.assertNotIn("lua_register_kiln_phys_Node", reg)  # the base is the other module's

    def test_bases_and_types_come_from_used_modules_or_are_unbound(self):
        mod = two_modules().load("phys")
        _, text = emit_class_file(mod, mod.bind_files[0])
        # cc.Node is the first module's class: its native type and header serve here.
        self.assertIn('kiln::bind::argLive(L, 2, &a0, kClass_cc_Node)', text)
        self.assertIn('#include "scene/Node.h"', text)
        # The unbound base is passed on as written; arguments of it take only nil.
        self.assertIn('kiln::bind::registerClass(L, "Joint", "cc.Joint", "cc.Hidden"', text)
        self.assertIn("kiln::bind::argNil(L, 2)", text)

    def test_module_errors(self):
        cases = [
            ("base pending in the used module", PHYS_MODULE.replace("cc.Body cc.Node", "cc.Body cc.Later"), PHYS_CLASSES,
             "pending in module cc"),
            ("base nowhere", PHYS_MODULE.replace("cc.Body cc.Node", "cc.Body cc.Nowhere"), PHYS_CLASSES,
             "before its base cc.Nowhere"),
            ("class of the used module again", PHYS_MODULE.replace("class cc.Shape cc.Ref", "class cc.Node cc.Ref"),
             PHYS_CLASSES, "registered by module cc already"),
            ("missing used module", PHYS_MODULE.replace("uses cc", "uses nothere"), PHYS_CLASSES, "nothere.module"),
            ("module named unlike its file", PHYS_MODULE.replace("module phys", "module physics"), PHYS_CLASSES,
             "physics.module"),
            ("unbound type without a native type as an argument", PHYS_MODULE.replace(
                "unbound cc.Hidden kiln::Hidden scene/Hidden.h", "unbound cc.Hidden"), PHYS_CLASSES, "unbound TYPE"),
            ("unbound type in a container", PHYS_MODULE, PHYS_CLASSES.replace("-> cc.Hidden", "-> Vector<cc.Hidden>"),
             "no module registers"),
            ("unknown result", PHYS_MODULE, PHYS_CLASSES.replace("-> opaque", "-> blob"), "unknown result kind"),
        ]
        for name, module, classes, message in cases:
            with self.subTest(name):
                with self.assertRaises(DescriptionError) as ctx:
                    two_modules(module, classes).load("phys")
                self.assertIn(message, str(ctx.exception))

    def test_added_kinds(self):
        mod = two_modules().load("phys")
        _, text = emit_class_file(mod, mod.bind_files[0])
        expected = [
            "std::vector<int> a1{};",
            "std::vector<float> a2{};",
            "kiln::bind::argHandler(L, 2, &a0)",              # a Lua function kept as a handler id
            "kiln::bind::lastFrameCallback(L, a0)",           # handed to the frame helper
            "kiln::bind::result<false>(L, err, self->getShapes());",  # a string-keyed map of objects
            "kiln::Material a0{};",                           # value(T): the module's own reader
            # ... and writer, called where the module's headers are in view (the
            # frame's templates, declared before them, would not find it)
            "auto&& r = self->getMaterial();",
            "(L, err, [&](lua_State* s) { kiln::bind::push(s, r); });",
            "(void)self->getSkeleton();",                     # opaque: called, nil pushed
            "(void)self->getHidden();",                       # a type no module registers: nil
            "kiln::bind::result<false>(L, err, self->getBlend());",
            '#include "physics/Material.h"',
        ]
        for snippet in expected:
            with self.subTest(snippet):
                self.assertTrue(snippet in text, snippet)

    def test_a_module_with_nothing_built_makes_no_table(self):
        module = "module later\nregister register_all_kiln_later\ntotals classes=1\nclass cc.Far - ? pending\n"
        mod = Folder({"later.module": module}).load("later")
        _, reg = emit_module_file(mod)
        self.assertIn('return kiln::bind::moduleMissing(L, "register_all_kiln_later");', reg)
        self.assertNotIn("tolua_module", reg)

    def test_the_files_of_both_modules_share_one_unity_batch(self):
        # An area compiles its sources together, several files to a translation
        # unit: what one file defines at file level must not clash with another's.
        cpp = shutil.which("cpp")
        if not cpp:
            self.skipTest("no C preprocessor")
        folder = two_modules()
        try:
            mods = [load_module(folder.path(n + ".module"), module_bind_files(folder.dir.name, n))
                    for n in ("cc", "phys")]
        finally:
            folder.dir.cleanup()
        texts = []
        for mod in mods:
            texts += [emit_class_file(mod, bf)[1] for bf in mod.bind_files] + [emit_module_file(mod)[1]]
        batch = "\n".join(line for text in texts for line in text.splitlines() if not line.startswith("#include"))
        out = subprocess.run([cpp, "-P", "-x", "c++"], input=batch, capture_output=True, text=True, check=True).stdout
        defined = re.findall(r"^(?:static )?(?:const )?(?:int|luaL_Reg|kiln::bind::ClassKey) (\w+)(?:\(lua_State\* L\)$|\[\]|\{)",
                             out, re.M)
        self.assertIn("kClass_cc_Node", defined)  # both modules' class files check a cc.Node
        self.assertEqual(sorted(set(defined)), sorted(defined))

    def test_index_lists_every_module(self):
        folder = two_modules()
        try:
            mods = [load_module(folder.path(n + ".module"), module_bind_files(folder.dir.name, n))
                    for n in ("cc", "phys")]
        finally:
            folder.dir.cleanup()
        _, text = emit_index_file(mods)
        self.assertIn('{"cc", "cc", register_all_kiln, bindingManifest_cc},', text)
        self.assertIn('{"phys", "cc", register_all_kiln_phys, bindingManifest_phys},', text)


SHAPES_MODULE = """module cc
register register_all_kiln
totals classes=1 entries=9
class cc.Node - 9
"""

SHAPES = """class cc.Node kiln::Node scene/Node.h
  m setPosition (Vec2) | (number, number) expects=1
  m setTag(int)
  m isVisible() -> bool
  m setName(string, Vec2)
  m getName() -> string
  m pick (string) | (int) expects=1
  m addChild(cc.Node)
  m setChild(string, cc.Node!)
  m swap (string, cc.Node) | (int, cc.Node) expects=2
"""


class ShapeTest(unittest.TestCase):
    """What decides the shape of a binding: the fast path, guarded reads and
    guarded results."""

    def setUp(self):
        quiet(self)
        mod = Folder({"cc.module": SHAPES_MODULE, "core.bind": SHAPES}).load("cc")
        _, self.text = emit_class_file(mod, mod.bind_files[0])

    def function(self, name):
        start = self.text.index("static int %s(lua_State* L)" % name)
        return self.text[start:self.text.index("\n}\n", start)]

    def test_plain_numbers_take_a_fast_path_in_front_of_the_general_shape(self):
        for entry in ("setPosition", "setTag", "isVisible"):
            with self.subTest(entry):
                fast = self.function("lua_kiln_Node_%s" % entry)
                self.assertIn("return lua_kiln_Node_%s_general(L);" % entry, fast)
                self.assertNotIn("BindError", fast)
        # The overloaded entry's fast path is its number trial, for its count.
        self.assertIn("if (argc == 2) {", self.function("lua_kiln_Node_setPosition"))

    def test_no_fast_path_for_texts_tables_or_competing_trials(self):
        for entry in ("setName", "getName", "pick"):
            with self.subTest(entry):
                self.assertNotIn("lua_kiln_Node_%s_general" % entry, self.text)

    def test_reads_and_results_are_guarded_while_an_owning_local_lives(self):
        set_name = self.function("lua_kiln_Node_setName")
        # The text's reader pushes nothing: read directly. The table after it
        # is read guarded (the text is alive), and its Lua error stops the
        # binding.
        self.assertIn("kiln::bind::arg(L, 2, &a0)", set_name)
        self.assertIn("kiln::bind::argGuarded(L, err, 3,", set_name)
        self.assertIn("if (err.kind == kiln::bind::BindError::Rethrow) return -1;", set_name)
        self.assertIn("kiln::bind::result<false>(L, err, self->getName());", self.function("lua_kiln_Node_getName"))
        self.assertIn("kiln::bind::arg(L, 2, &a0)", self.function("lua_kiln_Node_setTag_general"))

    def test_objects_after_an_owning_local_are_read_through_their_guarded_reader(self):
        # Alone, an object is read directly; after a text, through the reader
        # that guards a table (tolua++ looks its ".c_instance" up).
        self.assertIn("kiln::bind::arg(L, 2, &a0, kClass_cc_Node)", self.function("lua_kiln_Node_addChild"))
        set_child = self.function("lua_kiln_Node_setChild")
        self.assertIn("kiln::bind::argLiveGuarded(L, err, 3, &a1, kClass_cc_Node)", set_child)
        self.assertIn("if (err.kind == kiln::bind::BindError::Rethrow) return -1;", set_child)

    def test_a_trial_whose_guarded_read_raises_ends_the_binding(self):
        # The lookup's error is raised as it was made: neither the next trial
        # nor the count error takes its place.
        swap = self.function("lua_kiln_Node_swap")
        self.assertIn("if (!kiln::bind::argGuarded(L, err, 3, &a1, kClass_cc_Node)) {\n"
                      "                    if (err.kind == kiln::bind::BindError::Rethrow) return -1;\n"
                      "                    break;\n", swap)
        self.assertIn("if (!kiln::bind::arg(L, 3, &a1, kClass_cc_Node)) break;", swap)


class ReportTest(unittest.TestCase):
    """The pending list is printed on request or when a total is off, not on every build."""

    def run_main(self, files, *flags):
        folder = Folder(files)
        try:
            out, err = io.StringIO(), io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                status = bindgen.main(list(flags) + [folder.path("cc.module"), folder.path("core.bind")])
            return status, out.getvalue(), err.getvalue()
        finally:
            folder.dir.cleanup()

    def test_quiet_unless_asked(self):
        files = {"cc.module": MODULE, "core.bind": CLASSES}
        self.assertEqual(self.run_main(files), (0, "", ""))
        status, out, _ = self.run_main(files, "--pending")
        self.assertEqual(status, 0)
        self.assertIn("1 pending classes (not emitted): cc.Later", out)

    def test_a_total_that_is_off_prints_the_list(self):
        status, _, err = self.run_main({"cc.module": MODULE.replace("classes=3", "classes=4"), "core.bind": CLASSES})
        self.assertEqual(status, 1)
        self.assertIn("lists 3 classes, expected 4", err)
        self.assertIn("pending classes (not emitted): cc.Later", err)


# A module whose objects either side may own and whose objects report their
# deletion (the armature runtime's shapes), under its own function names.
GEAR_MODULE = """module gear
names gearbind
register register_all_kiln_gear
uses cc
type gear.Part kiln::Part gear/Part.h
type gear.Data kiln::GearData gear/Data.h reported
totals classes=3 entries=10
class gear.Wheel gear.Part 6
class gear.Hub - 1
class gear.Axle - 3
"""

GEAR_CLASSES = """class gear.Wheel kiln::Wheel gear/Wheel.h owned reported
  new (gear.Data, cc.Node) check=kiln::gear::canBuild via=kiln::gear::build
  m detach (string!) -> value(kiln::gear::Detached) | (gear.Wheel) -> none expects=1 via=kiln::gear::detach
  m onTurn(handler!)
  m getData() -> gear.Data
  m attach(gear.Part!) check=kiln::gear::free
  m getNode() -> cc.Node
class gear.Hub kiln::Hub gear/Hub.h owned=kiln::Hub::release
  m spin(float)
class gear.Axle kiln::Axle gear/Axle.h
  m makeWheel() -> owned:gear.Wheel
  m makeHub() -> owned:gear.Hub
  s shared() -> gear.Hub
"""


def gear_module(module=GEAR_MODULE, classes=GEAR_CLASSES):
    return Folder({"cc.module": MODULE, "core.bind": CLASSES, "gear.module": module, "gear__parts.bind": classes})


class OwnershipTest(unittest.TestCase):
    def setUp(self):
        quiet(self)

    def test_owned_and_reported_objects(self):
        mod = gear_module().load("gear")
        _, text = emit_class_file(mod, mod.bind_files[0])
        _, reg = emit_module_file(mod)
        expected = [
            # names: the module's own function names
            "static int lua_gearbind_Wheel_getData(lua_State* L)",
            "int lua_register_gearbind_Wheel(lua_State* L)",
            '#include "scripting/lua-bindings/manual/host/LuaScriptOwnership.h"',
            # owned: the collector frees only what Lua owns, by delete or the named function
            "kiln::bind::registerClass(L, \"Wheel\", \"gear.Wheel\", \"gear.Part\", kWheelFunctions, "
            "typeid(kiln::Wheel).name(), &kiln::bind::collectOwned<kiln::Wheel>);",
            "kiln::Hub::release(kiln::bind::collectedObject<kiln::Hub>(L));",
            "typeid(kiln::Hub).name(), &lua_collect_gearbind_Hub);",
            "typeid(kiln::Axle).name(), nullptr);",
            # reported: pushes remember the object, registration names the type
            "kiln::bind::pushReported<kiln::GearData>(s, \"gear.Data\", r);",
            "kiln::bind::pushNewReported(s, object, \"gear.Wheel\");",
            "kiln::bind::reportDeletionOf(\"gear.Wheel\");",
            "kiln::bind::pushObject<kiln::Hub>(s, \"gear.Hub\", r);",
            # owned: results are Lua's from then on
            "kiln::bind::pushScriptOwned<kiln::Wheel>(s, \"gear.Wheel\", r, true);",
            "kiln::bind::pushScriptOwned<kiln::Hub>(s, \"gear.Hub\", r, false);",
            # check= after the conversions, failing like one; via= also makes "new"
            "if (!kiln::gear::canBuild(L, a0, a1)) return err.invalid(\"lua_gearbind_Wheel_constructor\");",
            "auto* object = kiln::gear::build(L, a0, a1);",
            "if (!kiln::gear::free(L, self, a0)) return err.invalid(\"lua_gearbind_Wheel_attach\");",
            # string!: nil is no string; handler!: only a function converts
            "if (!(lua_isstring(L, 2) && kiln::bind::arg(L, 2, &a0))) break;",
            "ok = (kiln::bind::argHandler(L, 2, &a0) && a0 != 0) && ok;",
            # a result per signature: the value for a name, nothing for an object
            "auto&& r = kiln::gear::detach(L, self, a0);",
            "                kiln::gear::detach(L, self, a0);\n                return 0;",
            # a base that is only a type converts as one
            "kiln::bind::argLive(L, 2, &a0, kClass_gear_Part)",
        ]
        for snippet in expected:
            with self.subTest(snippet):
                self.assertTrue(snippet in text, snippet)
        self.assertIn('kiln::bind::reportDeletionOf("gear.Data");', reg)
        self.assertNotIn('reportDeletionOf("gear.Wheel")', reg)  # the class's registration does it

    def test_ownership_errors(self):
        cases = [
            ("class option", GEAR_MODULE, GEAR_CLASSES.replace("gear/Axle.h", "gear/Axle.h shared"),
             "unknown class option 'shared'"),
            ("type option", GEAR_MODULE.replace("gear/Data.h reported", "gear/Data.h tracked"), GEAR_CLASSES,
             "[nilonly|reported]"),
            ("new with wrap", GEAR_MODULE, GEAR_CLASSES.replace("via=kiln::gear::build", "wrap=kiln::gear::build"),
             "'new' takes via= and check=, not wrap="),
            ("signature result", GEAR_MODULE, GEAR_CLASSES.replace("-> value(kiln::gear::Detached)", "-> a b"),
             "unknown result kind 'a b'"),
            ("base without a type", GEAR_MODULE.replace("type gear.Part kiln::Part gear/Part.h\n", ""),
             GEAR_CLASSES, "before its base gear.Part"),
        ]
        for name, module, classes, message in cases:
            with self.subTest(name):
                with self.assertRaises(DescriptionError) as ctx:
                    gear_module(module, classes).load("gear")
                self.assertIn(message, str(ctx.exception))


if __name__ == "__main__":
    unittest.main()
