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
    "ints": "std::vector<int>",
    "floats": "std::vector<float>",
    "Quaternion": "kiln::Quaternion",
    # A Lua function kept under a new handler id (0 for any other value); never fails.
    "handler": "int",
}
# Kinds that take a stack position but convert nothing.
SPECIAL_KINDS = {"function", "none"}

# Kinds with a writer but no reader.
RESULT_ONLY_KINDS = {"BlendFunc": "kiln::BlendFunc"}

# "opaque": the member is called and nil stands for its result (a type with
# no script form).
RESULT_KINDS = (set(SCALAR_KINDS) - {"handler"}) | set(RESULT_ONLY_KINDS) | {"none", "opaque"}

# value(T): a type whose reader and writer are overloads of kiln::bind::arg
# and kiln::bind::push that a header of the module declares (`include`).
VALUE_RE = re.compile(r"value\((.+)\)")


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
        self.value = None    # C++ type of a value(T) argument
        m = re.fullmatch(r"enum\((.+)\)", kind)
        v = VALUE_RE.fullmatch(kind)
        if m:
            self.enum = m.group(1)
        elif v:
            self.value = v.group(1)
        elif kind.startswith("Vector<") and kind.endswith(">"):
            self.vector = kind[7:-1]
        elif "." in kind:
            self.obj = kind
        elif kind not in SCALAR_KINDS and kind not in SPECIAL_KINDS:
            raise DescriptionError("unknown argument kind '%s'" % kind)


class Signature:
    def __init__(self, member, args, result=None):
        self.member = member
        self.args = args
        self.result = result  # its own result (None: the entry's)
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
        self.owned = None     # "delete" or a freeing function: either side may own its objects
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
        self.name = None     # the module's key: its file names and manifest symbol
        self.table = None    # the Lua table it writes into (default: the name)
        self.word = None     # module word in function names (lua_kiln_<word>_<Class>_<member>)
        self.names = None    # function names lua_<names>_<Class>_<member> instead (see README)
        self.reported = set() # Lua types whose objects report their deletion
        self.register = None
        self.path = None
        self.uses = []       # earlier modules (loaded) whose classes serve as bases and types
        self.unbound = set() # Lua types no module registers: bases, nil-only arguments, nil results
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
    for i, ch in enumerate(text):
        if ch in "(<":
            depth += 1
        elif ch == ")" or (ch == ">" and text[i - 1:i] != "-"):  # "->" opens nothing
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
    for km in re.finditer(r"\s+(expects|wrap|via|check)=(\S+)", rest):
        keys[km.group(1)] = km.group(2)
    rest = re.sub(r"\s+(expects|wrap|via|check)=\S+", "", rest).strip()
    result = None
    # The last signature's result is the entry's (every signature without
    # one of its own returns it); an earlier signature may name its own.
    parts = _split_top(rest, "|")
    if "->" in parts[-1]:
        head, result = parts[-1].rsplit("->", 1)
        parts[-1], result = head.strip(), result.strip()
    rest = " | ".join(parts)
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
        own = None
        if "->" in part:
            part, own = part.rsplit("->", 1)
            own = own.strip()
            if not _known_result(own):
                raise DescriptionError("%s: unknown result kind '%s'" % (where, own))
        sm = re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)?\s*\((.*)\)", part.strip())
        if not sm:
            raise DescriptionError("%s: cannot read signature '%s'" % (where, part))
        member = sm.group(1) or fn
        try:
            sigs.append(Signature(member, _parse_args(sm.group(2)), own))
        except DescriptionError as err:
            raise DescriptionError("%s: %s" % (where, err))
    expects = int(keys["expects"]) if "expects" in keys else None
    if len(sigs) > 1 and expects is None:
        raise DescriptionError("%s: overloaded entry '%s' needs expects=N" % (where, lua))
    if len(sigs) == 1 and expects is not None:
        raise DescriptionError("%s: entry '%s' has one signature; its expected count is its own" % (where, lua))
    if result is not None and not _known_result(result):
        raise DescriptionError("%s: unknown result kind '%s'" % (where, result))
    entry = Entry(kind, lua, fn, label, sigs, result, expects, where)
    entry.wrap = keys.get("wrap")
    entry.via = keys.get("via")
    entry.check = keys.get("check")
    if kind == "new" and entry.wrap:
        raise DescriptionError("%s: 'new' takes via= and check=, not wrap=" % where)
    return entry


def _known_result(result):
    if result.startswith(OWNED):
        return "." in result and " " not in result
    if result in RESULT_KINDS or result.startswith("pending:") or VALUE_RE.fullmatch(result):
        return True
    for wrapper in ("Vector<", "Map<"):
        if result.startswith(wrapper) and result.endswith(">"):
            return "." in result
    return "." in result and " " not in result


# "owned:db.X": an object result Lua owns from then on (frees it through
# the class's collector).
OWNED = "owned:"


def result_object(result):
    """The Lua type of an object result (also inside Vector<> or Map<>), else None."""
    if result and result.startswith(OWNED):
        return result[len(OWNED):]
    if not result or result.startswith("pending:") or VALUE_RE.fullmatch(result):
        return None
    for wrapper in ("Vector<", "Map<"):
        if result.startswith(wrapper):
            return result[len(wrapper):-1]
    return result if "." in result else None


def _strip(line):
    return line.split("#", 1)[0].rstrip()


def module_bind_files(folder, name):
    """The class files of module `name` in `folder`: "<name>__<topic>.bind";
    for "cc" every class file without a "<module>__" prefix."""
    found = []
    for entry in sorted(os.listdir(folder)):
        if not entry.endswith(".bind"):
            continue
        owner = entry.split("__", 1)[0] if "__" in entry else "cc"
        if owner == name:
            found.append(os.path.join(folder, entry))
    return found


def load_module(module_path, bind_paths, _loading=None):
    mod = Module()
    mod.path = module_path
    folder = os.path.dirname(os.path.abspath(module_path))
    loading = set(_loading or ())
    stem = os.path.splitext(os.path.basename(module_path))[0]
    loading.add(stem)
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
                if mod.name != stem:
                    raise DescriptionError("%s: module %s must be described in %s.module" % (where, mod.name, mod.name))
            elif key == "table":
                mod.table = words[1]
            elif key == "register":
                mod.register = words[1]
            elif key == "word":
                mod.word = words[1]
            elif key == "names":
                mod.names = words[1]
            elif key == "include":
                mod.includes.append(words[1])
            elif key == "uses":
                for name in words[1:]:
                    if name in loading:
                        raise DescriptionError("%s: modules %s and %s use each other" % (where, stem, name))
                    used = os.path.join(folder, name + ".module")
                    if not os.path.exists(used):
                        raise DescriptionError("%s: no module file %s.module beside this one" % (where, name))
                    mod.uses.append(load_module(used, module_bind_files(folder, name), loading))
            elif key == "unbound":
                if len(words) not in (2, 4):
                    raise DescriptionError("%s: 'unbound' takes a Lua type [a native type and a header]" % where)
                mod.unbound.add(words[1])
                mod.nilonly.add(words[1])
                if len(words) == 4:
                    mod.types[words[1]] = (words[2], words[3])
            elif key == "totals":
                for w in words[1:]:
                    k, v = w.split("=")
                    if k == "classes":
                        mod.total_classes = int(v)
                    elif k == "entries":
                        mod.total_entries = int(v)
            elif key in ("type", "bare"):
                if len(words) not in (4, 5) or (len(words) == 5 and words[4] not in ("nilonly", "reported")):
                    raise DescriptionError("%s: '%s' takes a Lua type, a native type, a header [nilonly|reported]"
                                           % (where, key))
                mod.types[words[1]] = (words[2], words[3])
                if len(words) == 5 and words[4] == "nilonly":
                    mod.nilonly.add(words[1])
                elif len(words) == 5:
                    mod.reported.add(words[1])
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
                earlier = registered_by(mod.uses, lua)
                if earlier:
                    raise DescriptionError("%s: class %s is registered by module %s already" % (where, lua, earlier.name))
                if c.base and c.base not in mod.by_lua and c.base not in mod.unbound and c.base not in mod.types:
                    owner = registered_by(mod.uses, c.base)
                    if owner is None:
                        raise DescriptionError("%s: %s is listed before its base %s" % (where, lua, c.base))
                    if owner.by_lua[c.base].status == "pending" and status != "pending":
                        raise DescriptionError("%s: the base %s of %s is pending in module %s" % (where, c.base, lua, owner.name))
                mod.order.append(c)
                mod.by_lua[lua] = c
            else:
                raise DescriptionError("%s: unknown line '%s'" % (where, line))
    if mod.name is None:
        raise DescriptionError("%s: no 'module' line" % module_path)
    if mod.table is None:
        mod.table = mod.name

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
                    if words[0] != "class" or len(words) < 4:
                        raise DescriptionError("%s: expected 'class LUATYPE NATIVE HEADER [owned[=FREE]] [reported]'"
                                               % where)
                    cur = mod.by_lua.get(words[1])
                    if cur is None:
                        raise DescriptionError("%s: %s is not in the module's class list" % (where, words[1]))
                    if cur.status != "described":
                        raise DescriptionError("%s: %s is marked %s in the module" % (where, words[1], cur.status))
                    if cur.source:
                        raise DescriptionError("%s: %s is described twice" % (where, words[1]))
                    cur.native, cur.header, cur.source = words[2], words[3], path
                    for option in words[4:]:
                        if option == "reported":
                            mod.reported.add(cur.lua)
                        elif option == "owned" or option.startswith("owned="):
                            cur.owned = option[6:] or "delete"
                        else:
                            raise DescriptionError("%s: unknown class option '%s'" % (where, option))
                    bf.classes.append(cur)
                else:
                    if cur is None:
                        raise DescriptionError("%s: entry outside a class" % where)
                    cur.entries.append(_parse_entry(line.strip(), where))
        mod.bind_files.append(bf)

    _check(mod)
    return mod


def registered_by(modules, lua_type):
    """The module among `modules` (and the modules they use) that lists `lua_type`."""
    for m in modules:
        if lua_type in m.by_lua:
            return m
        inner = registered_by(m.uses, lua_type)
        if inner:
            return inner
    return None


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
                    if any(a.obj in mod.unbound and a.obj not in mod.types for a in s.args):
                        errors.append("%s: an argument of a type no module registers needs "
                                      "'unbound TYPE NATIVE HEADER'" % e.line)
                for result in [e.result] + [s.result for s in e.sigs]:
                    r = result_object(result)
                    if r and r in mod.unbound and result != r:
                        errors.append("%s: %s holds a type no module registers" % (e.line, result))
                    elif r and r not in mod.unbound and native_of(mod, r) is None:
                        errors.append("%s: result type %s has no native type" % (e.line, r))
    if errors:
        err = DescriptionError("\n  ".join(["descriptions do not match their totals:"] + errors))
        err.module = mod
        raise err


def pending_report(mod):
    """Lines naming what the module does not emit yet (printed on request)."""
    lines = []
    pending = [c.lua for c in mod.order if c.status == "pending"]
    typeonly = [c.lua for c in mod.order if c.status == "typeonly"]
    unknown = [c.lua for c in mod.order if c.count is None]
    if pending:
        lines.append("bindgen: %s: %d pending classes (not emitted): %s" % (mod.name, len(pending), " ".join(pending)))
    if typeonly:
        lines.append("bindgen: %s: %d classes registered without entries yet: %s"
                     % (mod.name, len(typeonly), " ".join(typeonly)))
    if unknown:
        lines.append("bindgen: %s: %d classes without a declared entry count (totals check covers the others): %s"
                     % (mod.name, len(unknown), " ".join(unknown)))
    return lines


def _type_info(mod, lua_type):
    c = mod.by_lua.get(lua_type)
    if c is not None and c.native:
        return c.native, c.header
    if lua_type in mod.types:
        return mod.types[lua_type]
    for used in mod.uses:
        c = used.by_lua.get(lua_type)
        if c is not None and c.status == "pending":
            continue
        found = _type_info(used, lua_type)
        if found:
            return found
    return None


def native_of(mod, lua_type):
    t = _type_info(mod, lua_type)
    return t[0] if t else None


def header_of(mod, lua_type):
    t = _type_info(mod, lua_type)
    return t[1] if t else None
