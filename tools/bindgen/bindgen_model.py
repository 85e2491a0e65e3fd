"""Reads and checks binding descriptions (module files and class files)."""

import os
import re


class DescriptionError(Exception):
    pass


# Argument kinds: C++ type of the local the Lua value is converted into.
SCALAR_KINDS = {
    "int": "int",
    "uint": "unsigned int",
    "ushort": "unsigned short",
    "ubyte": "uint8_t",
    "long": "long",
    "ssize": "ssize_t",
    "float": "float",
    "number": "float",
    "double": "double",
    "bool": "bool",
    "string": "std::string",
    "cstr": "std::string",
    "Vec2": "kiln::Vec2",
    "Vec3": "kiln::Vec3",
    "Vec4": "kiln::Vec4",
    "Size": "kiln::Size",
    "Rect": "kiln::Rect",
    "Color3B": "kiln::Color3B",
    "Color4B": "kiln::Color4B",
    "Color4F": "kiln::Color4F",
    "AffineTransform": "kiln::AffineTransform",
    "Mat4": "kiln::Mat4",
    "FontDefinition": "kiln::FontDefinition",
    "TTFConfig": "kiln::TTFConfig",
    "ValueMap": "kiln::ValueMap",
    "ValueMapIntKey": "kiln::ValueMapIntKey",
    "ValueVector": "kiln::ValueVector",
    "Value": "kiln::Value",
    "strings": "std::vector<std::string>",
}
# Kinds that take a stack position but convert nothing.
SPECIAL_KINDS = {"function", "none"}

RESULT_KINDS = set(SCALAR_KINDS) | {"none"}


class Arg:
    def __init__(self, kind, default=None):
        self.kind = kind
        self.default = default
        self.obj = None      # Lua type name of an object argument
        self.vector = None   # element Lua type of a Vector argument
        self.enum = None     # C++ enumeration type
        self.nonnull = kind.endswith("!")  # the member cannot take null: nil is refused
        if self.nonnull:
            kind = kind[:-1]
            self.kind = kind
        m = re.fullmatch(r"enum\((.+)\)", kind)
        if m:
            self.enum = m.group(1)
        elif kind.startswith("Vector<") and kind.endswith(">"):
            self.vector = kind[7:-1]
        elif "." in kind:
            self.obj = kind
        elif kind not in SCALAR_KINDS and kind not in SPECIAL_KINDS:
            raise DescriptionError("unknown argument kind '%s'" % kind)


class Signature:
    def __init__(self, member, args):
        self.member = member
        self.args = args
        self.required = len(args)
        for i, a in enumerate(args):
            if a.default is not None:
                self.required = min(self.required, i)
        for a in args[self.required:]:
            if a.default is None:
                raise DescriptionError("member %s: a required argument follows a defaulted one" % member)
        self.full = len(args)


class Entry:
    def __init__(self, kind, lua, fn, label, sigs, result, expects, line):
        self.kind = kind          # "m", "s" or "new"
        self.lua = lua
        self.fn = fn
        self.label = label
        self.sigs = sigs
        self.result = result
        self.expects = expects
        self.line = line

    @property
    def overloaded(self):
        return len(self.sigs) > 1


class ClassDesc:
    def __init__(self, lua, base, count, status, native=None, header=None):
        self.lua = lua
        self.base = base
        self.count = count
        self.status = status
        self.native = native
        self.header = header
        self.entries = []
        self.source = None

    @property
    def name(self):
        return self.lua.split(".", 1)[1]


class BindFile:
    def __init__(self, path):
        self.path = path
        self.stem = os.path.splitext(os.path.basename(path))[0]
        self.classes = []
        self.includes = []


class Module:
    def __init__(self):
        self.name = None
        self.table = None    # the Lua table it writes into (default: the name)
        self.word = None     # module word in function names (lua_kiln_<word>_<Class>_<member>)
        self.register = None
        self.total_classes = None
        self.total_entries = None
        self.order = []
        self.by_lua = {}
        self.types = {}      # Lua type -> (native, header) for types without a class here
        self.bare = []       # Lua types registered without a class table
        self.nilonly = set() # types whose class is incomplete here: only nil converts
        self.bind_files = []
        self.includes = []


def _split_top(text, sep):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "(<":
            depth += 1
        elif ch in ")>":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    parts.append(cur)
    return [p.strip() for p in parts]


def _parse_args(text):
    text = text.strip()
    if not text:
        return []
    args = []
    for part in _split_top(text, ","):
        if "=" in part:
            kind, default = part.split("=", 1)
            args.append(Arg(kind.strip(), default.strip()))
        else:
            args.append(Arg(part.strip()))
    return args


def _parse_entry(line, where):
    m = re.match(r"(m|s|new)\s+(.*)$", line)
    if not m:
        raise DescriptionError("%s: cannot read entry '%s'" % (where, line))
    kind, rest = m.group(1), m.group(2)
    keys = {}
    for km in re.finditer(r"\s+(expects|wrap|via)=(\S+)", rest):
        keys[km.group(1)] = km.group(2)
    rest = re.sub(r"\s+(expects|wrap|via)=\S+", "", rest).strip()
    result = None
    if "->" in rest:
        rest, result = rest.rsplit("->", 1)
        rest, result = rest.strip(), result.strip()
    if kind == "new":
        lua, fn, label = "new", None, None
        sig_text = rest
    else:
        nm = re.match(r"([A-Za-z_][A-Za-z0-9_]*)(?:/([A-Za-z_][A-Za-z0-9_]*))?(?:/([A-Za-z_][A-Za-z0-9_]*))?\s*(.*)$", rest)
        if not nm:
            raise DescriptionError("%s: cannot read names in '%s'" % (where, line))
        lua = nm.group(1)
        fn = nm.group(2) or lua
        label = nm.group(3) or fn
        sig_text = nm.group(4)
    sigs = []
    for part in _split_top(sig_text, "|"):
        sm = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)?\s*\((.*)\)", part.strip())
        if not sm:
            raise DescriptionError("%s: cannot read signature '%s'" % (where, part))
        member = sm.group(1) or fn
        try:
            sigs.append(Signature(member, _parse_args(sm.group(2))))
        except DescriptionError as err:
            raise DescriptionError("%s: %s" % (where, err))
    expects = int(keys["expects"]) if "expects" in keys else None
    if len(sigs) > 1 and expects is None:
        raise DescriptionError("%s: overloaded entry '%s' needs expects=N" % (where, lua))
    if len(sigs) == 1 and expects is not None:
        raise DescriptionError("%s: entry '%s' has one signature; its expected count is its own" % (where, lua))
    if result is not None and result not in RESULT_KINDS and "." not in result \
            and not result.startswith("pending:"):
        raise DescriptionError("%s: unknown result kind '%s'" % (where, result))
    entry = Entry(kind, lua, fn, label, sigs, result, expects, where)
    entry.wrap = keys.get("wrap")
    entry.via = keys.get("via")
    return entry


def _strip(line):
    return line.split("#", 1)[0].rstrip()


def load_module(module_path, bind_paths):
    mod = Module()
    with open(module_path, encoding="utf-8") as f:
        for no, raw in enumerate(f, 1):
            line = _strip(raw)
            if not line.strip():
                continue
            where = "%s:%d" % (module_path, no)
            words = line.split()
            key = words[0]
            if key == "module":
                mod.name = words[1]
            elif key == "register":
                mod.register = words[1]
            elif key == "table":
                mod.table = words[1]
            elif key == "word":
                mod.word = words[1]
            elif key == "include":
                mod.includes.append(words[1])
            elif key == "totals":
                for w in words[1:]:
                    k, v = w.split("=")
                    if k == "classes":
                        mod.total_classes = int(v)
                    elif k == "entries":
                        mod.total_entries = int(v)
            elif key in ("type", "bare"):
                if len(words) not in (4, 5) or (len(words) == 5 and words[4] != "nilonly"):
                    raise DescriptionError("%s: '%s' takes a Lua type, a native type, a header [nilonly]" % (where, key))
                mod.types[words[1]] = (words[2], words[3])
                if len(words) == 5:
                    mod.nilonly.add(words[1])
                if key == "bare":
                    mod.bare.append(words[1])
            elif key == "class":
                if len(words) < 4:
                    raise DescriptionError("%s: class line needs Lua type, base and count" % where)
                lua, base, count = words[1], words[2], words[3]
                status = words[4] if len(words) > 4 else "described"
                if status not in ("described", "pending", "typeonly"):
                    raise DescriptionError("%s: unknown status '%s'" % (where, status))
                native = header = None
                if status == "typeonly":
                    if len(words) != 7:
                        raise DescriptionError("%s: typeonly needs a native type and a header" % where)
                    native, header = words[5], words[6]
                c = ClassDesc(lua, None if base == "-" else base, None if count == "?" else int(count),
                              status, native, header)
                if lua in mod.by_lua:
                    raise DescriptionError("%s: class %s listed twice" % (where, lua))
                # A base from another module is named by a type line first.
                if c.base and c.base not in mod.by_lua and c.base not in mod.types:
                    raise DescriptionError("%s: %s is listed before its base %s" % (where, lua, c.base))
                mod.order.append(c)
                mod.by_lua[lua] = c
            else:
                raise DescriptionError("%s: unknown line '%s'" % (where, line))

    for path in sorted(bind_paths):
        bf = BindFile(path)
        cur = None
        with open(path, encoding="utf-8") as f:
            for no, raw in enumerate(f, 1):
                line = _strip(raw)
                if not line.strip():
                    continue
                where = "%s:%d" % (path, no)
                if not line[0].isspace():
                    words = line.split()
                    if words[0] == "include":
                        bf.includes.append(words[1])
                        continue
                    if words[0] != "class" or len(words) != 4:
                        raise DescriptionError("%s: expected 'class LUATYPE NATIVE HEADER'" % where)
                    cur = mod.by_lua.get(words[1])
                    if cur is None:
                        raise DescriptionError("%s: %s is not in the module's class list" % (where, words[1]))
                    if cur.status != "described":
                        raise DescriptionError("%s: %s is marked %s in the module" % (where, words[1], cur.status))
                    if cur.source:
                        raise DescriptionError("%s: %s is described twice" % (where, words[1]))
                    cur.native, cur.header, cur.source = words[2], words[3], path
                    bf.classes.append(cur)
                else:
                    if cur is None:
                        raise DescriptionError("%s: entry outside a class" % where)
                    cur.entries.append(_parse_entry(line.strip(), where))
        mod.bind_files.append(bf)

    _check(mod)
    return mod


def _check(mod):
    errors = []
    if mod.total_classes is not None and len(mod.order) != mod.total_classes:
        errors.append("module %s lists %d classes, expected %d" % (mod.name, len(mod.order), mod.total_classes))
    known = [c.count for c in mod.order if c.count is not None]
    unknown = [c.lua for c in mod.order if c.count is None]
    if mod.total_entries is not None:
        if not unknown and sum(known) != mod.total_entries:
            errors.append("module %s declares %d entries, expected %d" % (mod.name, sum(known), mod.total_entries))
        if sum(known) > mod.total_entries:
            errors.append("module %s declares %d entries, more than %d" % (mod.name, sum(known), mod.total_entries))
    for c in mod.order:
        if c.status == "described":
            if not c.source:
                errors.append("class %s is not described in any class file" % c.lua)
                continue
            if c.count is None:
                errors.append("described class %s needs its entry count" % c.lua)
            elif len(c.entries) != c.count:
                errors.append("class %s has %d entries, expected %d" % (c.lua, len(c.entries), c.count))
            names = [e.lua for e in c.entries]
            dup = {n for n in names if names.count(n) > 1}
            if dup:
                errors.append("class %s names %s more than once" % (c.lua, ", ".join(sorted(dup))))
            news = [e for e in c.entries if e.kind == "new"]
            if news and c.entries[0].kind != "new":
                errors.append("class %s: 'new' must come first" % c.lua)
            for e in c.entries:
                for s in e.sigs:
                    for a in s.args:
                        for t in (a.obj, a.vector):
                            if t and native_of(mod, t) is None:
                                errors.append("%s: object type %s has no native type" % (e.line, t))
                r = e.result
                if r and r.startswith("Vector<"):
                    r = r[7:-1]
                if r and "." in r and not r.startswith("pending:") and native_of(mod, r) is None:
                    errors.append("%s: result type %s has no native type" % (e.line, r))
    if errors:
        raise DescriptionError("\n  ".join(["descriptions do not match their totals:"] + errors))
    if unknown:
        print("bindgen: %s: %d classes without a declared entry count (totals check covers the others): %s"
              % (mod.name, len(unknown), " ".join(unknown)))


def native_of(mod, lua_type):
    c = mod.by_lua.get(lua_type)
    if c is not None and c.native:
        return c.native
    t = mod.types.get(lua_type)
    return t[0] if t else None


def header_of(mod, lua_type):
    c = mod.by_lua.get(lua_type)
    if c is not None and c.header:
        return c.header
    t = mod.types.get(lua_type)
    return t[1] if t else None
