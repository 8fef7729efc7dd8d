#!/usr/bin/env python3
"""Derives the register-convention bridges from Bridges.table.

Writes, for one object format (elf: the i386 test build, pe: the i686 DLL):
  BridgesAsm.cpp        the bridges themselves (top-level asm) and their data
  morvane/binding/Bridges.h     C++ declarations of what BridgesAsm.cpp defines
  morvane/binding/HostEdges.h   the hook and entry rows' own functions and edges
  morvane/binding/InboundSites.inc  one MRVN_INBOUND_SITE row per patched site
                        of every inbound bridge that is switched on
  InboundEdges.cpp      the exception edge of every inbound bridge that is
                        switched on: it calls the typed own function and
                        answers the row's fallback when that throws
  HostEdges.cpp         the exception edge of every hook and entry row: the
                        function the host enters directly (a patched call or
                        pointer, a function-table entry), in the host's
                        convention; it calls the own function and answers the
                        row's fallback when that throws
  BridgeProbes.cpp      every inbound bridge called through the probe callee
                        cell, and the row descriptors the tests walk (the
                        DLL does not link it; the Wine scenario program does)

Usage: gen_bridges.py TABLE elf|pe OUTDIR
"""
import functools
import os
import re
import sys

REGS = ["eax", "ecx", "edx", "ebx", "esi", "edi", "ebp"]
# A loaded register that own code expects back after a stdcall call: the
# callee-saved ones. eax, ecx and edx are the caller's to lose.
SAVED_ON_LOAD = {"ebx", "esi", "edi", "ebp"}
SLOT_LAST_INDEX = 249998          # entry i at byte 4 + 4i of the 1,000,000-byte array
RELOCATED_ARRAY_BYTES = 1000000


class TableError(Exception):
    pass


def number(text, where, what, base=10):
    """An integer field of a row; a word that is none names the row."""
    try:
        return int(text, base)
    except ValueError:
        raise TableError(f"{where}: {what} '{text}' is not a number") from None


def reg_index(name, where):
    if name not in REGS:
        raise TableError(f"{where}: '{name}' is not a register")
    return REGS.index(name)


def mask(regs):
    m = 0
    for r in regs:
        m |= 1 << REGS.index(r)
    return m


# ---- types -----------------------------------------------------------------------

# Integer types a value or result may have as it is (ids, counts, flags).
INTEGERS = {"uint8_t": (0, 0xFF), "int8_t": (-0x80, 0x7F), "uint16_t": (0, 0xFFFF),
            "int16_t": (-0x8000, 0x7FFF), "uint32_t": (0, 0xFFFFFFFF),
            "int32_t": (-0x80000000, 0x7FFFFFFF), "bool": (0, 1)}
# What a pointer may point at besides a host record.
POINTEES = set(INTEGERS) | {"void", "char", "char16_t"}
FORWARD_H = os.path.join(os.path.dirname(os.path.abspath(__file__)), "records", "Forward.h")
GAME_MODULES_CPP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "GameModules.cpp")


def record_names(path=FORWARD_H):
    """The host records that a row may name by pointer: those Forward.h declares."""
    with open(path) as f:
        return set(re.findall(r"^(?:union|struct|class)\s+(\w+)\s*;", f.read(), re.M))


@functools.lru_cache(maxsize=None)
def patch_modules(path=GAME_MODULES_CPP):
    """The modules a site may name: the file stems of the patch tables' module
    table ("D2Client" for "D2Client.dll"), as start-up looks them up."""
    with open(path) as f:
        names = frozenset(re.findall(r'\{"(\w+)\.dll", nullptr\}', f.read()))
    if not names:
        raise TableError(f"{path}: no module row read (rows of the form {{\"Name.dll\", nullptr}})")
    return names


def parse_type(text, records, where, result=False):
    """One C++ type of a row: an integer type, or a pointer to an integer,
    a character, void or a host record (const allowed). Gives (type as
    the row wrote it, C++ spelling, kind) with kind int, pointer or void."""
    t = " ".join(text.split())
    if result and t == "void":
        return (t, "void", "void")
    if t in INTEGERS:
        return (t, t, "int")
    m = re.fullmatch(r"(const )?(\w+)\s*(\*+)", t)
    if m:
        base = m.group(2)
        if base in POINTEES:
            spelled = base
        elif base in records:
            spelled = "mrvn::" + base
        else:
            raise TableError(f"{where}: unknown type '{t}' (not an integer type nor a host record)")
        return (t, f"{m.group(1) or ''}{spelled}{m.group(3)}", "pointer")
    raise TableError(f"{where}: unknown type '{t}'")


def parse_signature(text, nvalues, records, where):
    """sig=RESULT(TYPE,...): one type per value of the row, in row order."""
    m = re.fullmatch(r"(.+?)\((.*)\)", text)
    if not m:
        raise TableError(f"{where}: bad signature '{text}'")
    params = [x for x in m.group(2).split(",")] if m.group(2).strip() else []
    if len(params) != nvalues:
        raise TableError(f"{where}: signature has {len(params)} types for {nvalues} values")
    return {"result": parse_type(m.group(1), records, where, result=True),
            "params": [parse_type(x, records, where) for x in params]}


def check_fallback(row, outs_by_name, where):
    """The value an inbound edge answers when its own function throws:
      N           an integer (0 only, for a pointer result)
      aK          the K-th value as the host gave it (of the result's type)
      host=NAME   the host's original routine, through the outbound bridge
                  NAME, with the same values
      host=NAME(aK,...)  the host routine NAME of the catalogue (a stdcall
                  routine the site called before it was retargeted), with the
                  listed values typed as the row types them
      ""          an empty text (a character-pointer result)
      own=NAME    (inbound rows) the own function's failure path mrvn::NAME,
                  noexcept, with the row's values and types: it answers what
                  the own function answers on a failure and undoes what it
                  made (declared from the row in Bridges.h)
      none        nothing (a void result)
      fatal       the process ends (the host cannot go on without the result)"""
    fb, sig = row["fallback"], row["sig"]
    rtype, _, rkind = sig["result"]
    if fb is None:
        raise TableError(f"{where}: fallback= missing")
    if fb in ("none", "fatal"):
        if fb == "none" and rkind != "void":
            raise TableError(f"{where}: fallback none for a {rtype} result")
        return
    if rkind == "void":
        raise TableError(f"{where}: a void result takes fallback=none")
    if fb == '""':
        if not re.fullmatch(r"const char(16_t)?\*", rtype):
            raise TableError(f"{where}: fallback \"\" for a {rtype} result")
        return
    if fb.startswith("own="):
        if not re.fullmatch(r"[A-Za-z_]\w*", fb[4:]):
            raise TableError(f"{where}: bad fallback '{fb}' (an own failure path: own=Name)")
        if "kind" in row:
            raise TableError(f"{where}: fallback {fb}: only an inbound row names an own failure path")
        return
    m = re.fullmatch(r"a(\d+)", fb)
    if m:
        k = int(m.group(1))
        if not 1 <= k <= len(sig["params"]):
            raise TableError(f"{where}: fallback {fb} outside a1..a{len(sig['params'])}")
        if sig["params"][k - 1][0] != rtype:
            raise TableError(f"{where}: fallback {fb} is a {sig['params'][k - 1][0]}, the result a {rtype}")
        return
    m = re.fullmatch(r"host=([A-Z0-9]+_\w+)\((.*)\)", fb)
    if m:
        picked = [x.strip() for x in m.group(2).split(",")] if m.group(2).strip() else []
        for value in picked:
            k = re.fullmatch(r"a(\d+)", value)
            if not k or not 1 <= int(k.group(1)) <= len(sig["params"]):
                raise TableError(f"{where}: fallback {fb}: '{value}' is not one of a1..a{len(sig['params'])}")
        # The routine's own types (and its result, cast to the row's) are
        # checked where the edge compiles.
        return
    if fb.startswith("host=") and "(" in fb:
        raise TableError(f"{where}: bad fallback '{fb}' (a host routine of the catalogue: host=MODULE_Name(aK,...))")
    if fb.startswith("host="):
        name = fb[5:]
        out = outs_by_name.get(name)
        if out is None:
            raise TableError(f"{where}: fallback host routine '{name}' has no outbound row")
        if any(t != "uint32_t" for t, _, _ in [out["sig"]["result"]] + out["sig"]["params"]):
            raise TableError(f"{where}: fallback {name} is typed; the edge passes it the host's words")
        if out["args"] != len(sig["params"]):
            raise TableError(f"{where}: fallback {name} takes {out['args']} values, the row gives {len(sig['params'])}")
        if rkind != "int" or rtype != "uint32_t":
            raise TableError(f"{where}: fallback {name} answers a word, the result is a {rtype}")
        return
    try:
        v = int(fb, 0)
    except ValueError:
        raise TableError(f"{where}: bad fallback '{fb}'") from None
    if rkind == "pointer":
        if v != 0:
            raise TableError(f"{where}: fallback {fb} for a pointer result (only 0)")
        return
    lo, hi = INTEGERS[rtype]
    if not lo <= v <= hi:
        raise TableError(f"{where}: fallback {fb} does not fit {rtype}")


# ---- parsing -------------------------------------------------------------------

def parse_value(tok, where):
    """An inbound value: register, sK or [esp+X]."""
    if tok in REGS:
        return ("reg", tok)
    m = re.fullmatch(r"s(\d+)", tok)
    if m and int(m.group(1)) >= 1:
        return ("stack", int(m.group(1)))
    m = re.fullmatch(r"\[esp\+(0x[0-9a-fA-F]+|\d+)\]", tok)
    if m:
        off = int(m.group(1), 0)
        if off % 4:
            raise TableError(f"{where}: deep read {tok} is not dword-aligned")
        return ("deep", off)
    raise TableError(f"{where}: bad value '{tok}'")


def parse_sites(tokens, where):
    sites, module = [], None
    for tok in tokens:
        if tok.startswith("@"):
            module = tok[1:]
            if module not in patch_modules():
                # Start-up could not place its sites: refused here, where the row is known.
                raise TableError(f"{where}: unknown module '{module}' (not a row of GameModules.cpp)")
            continue
        if module is None:
            raise TableError(f"{where}: site '{tok}' before any @Module")
        new = tok.endswith("*")
        off = number(tok.rstrip("*"), where, "site offset", 16)
        if off == 0:
            raise TableError(f"{where}: site offset 0")
        sites.append((module, off, new))
    return sites


# The host reads every argument and the result as a whole word: a narrower type
# would leave the upper bits to the compiler.
WHOLE_WORDS = {"uint32_t", "int32_t"}


def check_out_signature(row, where):
    """An outbound row's types: whole words only (32-bit integers or pointers);
    uint32_t is the host's word as it comes, where no record is known."""
    for t, _, kind in [row["sig"]["result"]] + row["sig"]["params"]:
        if kind == "int" and t not in WHOLE_WORDS:
            raise TableError(f"{where}: {t} is narrower than the host's word (uint32_t, int32_t or a pointer)")


def parse_out(toks, where, records):
    if len(toks) < 2:
        raise TableError(f"{where}: an out row needs the host routine's name")
    name = toks[1]
    row = {"name": name, "noresult": False, "restore": [], "regular": False, "sig": None, "where": where}
    rest = toks[2:]
    sig = [t for t in rest if t.startswith("sig=")]
    rest = [t for t in rest if not t.startswith("sig=")]
    if len(sig) > 1:
        raise TableError(f"{where}: two signatures")
    if "noresult" in rest:
        row["noresult"] = True
        rest = [t for t in rest if t != "noresult"]
    if rest and "=" not in rest[0]:
        regs = rest[0].split(",")
        m = re.fullmatch(r"\+(\d+)", rest[1]) if len(rest) == 2 else None
        if not m:
            raise TableError(f"{where}: regular row needs REGS +N")
        for r in regs:
            reg_index(r, where)
        k, n = len(regs), int(m.group(1))
        row.update(regular=True, args=k + n,
                   loads=[(r, i + 1) for i, r in enumerate(regs)],
                   stack=[("arg", k + 1 + i) for i in range(n)])
    else:
        bare = [t for t in rest if "=" not in t]
        if bare:
            raise TableError(f"{where}: unknown field '{bare[0]}'")
        fields = dict(t.split("=", 1) for t in rest)
        unknown = set(fields) - {"args", "load", "stack", "restore"}
        if unknown:
            raise TableError(f"{where}: unknown fields {sorted(unknown)}")
        if "args" not in fields:
            raise TableError(f"{where}: args= missing")
        row["args"] = number(fields["args"], where, "args=")
        row["loads"] = []
        for item in filter(None, fields.get("load", "").split(",")):
            m = re.fullmatch(r"(\w+):a(\d+)", item)
            if not m:
                raise TableError(f"{where}: load item '{item}' is not REGISTER:aN")
            reg_index(m.group(1), where)
            row["loads"].append((m.group(1), int(m.group(2))))
        row["stack"] = []
        for item in filter(None, fields.get("stack", "").split(",")):
            if item.startswith("a"):
                row["stack"].append(("arg", number(item[1:], where, "stack argument")))
            else:
                row["stack"].append(("const", number(item, where, "stack constant", 0)))
        row["restore"] = list(filter(None, fields.get("restore", "").split(",")))
        for r in row["restore"]:
            reg_index(r, where)
            if r not in SAVED_ON_LOAD:
                raise TableError(f"{where}: restore={r}: own code does not expect {r} back from a call")
    for _, a in row["loads"] + [s for s in row["stack"] if s[0] == "arg"]:
        if not 1 <= a <= row["args"]:
            raise TableError(f"{where}: argument a{a} outside 1..{row['args']}")
    loaded = [r for r, _ in row["loads"]]
    if len(set(loaded)) != len(loaded):
        raise TableError(f"{where}: a register is loaded twice")
    row["saved"] = [r for r in REGS if (r in loaded and r in SAVED_ON_LOAD) or r in row["restore"]]
    if not sig:
        raise TableError(f"{where}: sig= missing")
    row["sig"] = parse_signature(sig[0][4:], row["args"], records, where)
    check_out_signature(row, where)
    if row["noresult"] and row["sig"]["result"][2] != "void":
        raise TableError(f"{where}: a noresult row gives nothing back: its result is void")
    return row


def parse_in(toks, where, records):
    if len(toks) < 3:
        raise TableError(f"{where}: an in row needs its own function and its values")
    full = toks[1]
    own, _, suffix = full.partition("/")
    row = {"name": own + ("_" + suffix if suffix else ""), "own": own,
           "values": [parse_value(t, where) for t in toks[2].split(",")],
           "removes": 0, "keep": [], "flags": False, "copy": None, "result": None,
           "zero_ebx": False, "return_past": False, "pre": [], "on": False,
           "sig": None, "fallback": None, "where": where}
    i = 3
    while i < len(toks) and not toks[i].startswith("@"):
        t = toks[i]
        if t.startswith("removes="):
            row["removes"] = number(t[8:], where, "removes=")
        elif t.startswith("keep="):
            row["keep"] = t[5:].split(",")
            for r in row["keep"]:
                reg_index(r, where)
        elif t == "flags":
            row["flags"] = True
        elif t.startswith("copy="):
            row["copy"] = t[5:]
            reg_index(row["copy"], where)
        elif t.startswith("result="):
            row["result"] = t[7:]
            reg_index(row["result"], where)
        elif t == "zero-ebx-on-0":
            row["zero_ebx"] = True
        elif t == "return-past":
            row["return_past"] = True
        elif t == "on":
            row["on"] = True
        elif t.startswith("sig="):
            row["sig"] = parse_signature(t[4:], len(row["values"]), records, where)
        elif t.startswith("fallback="):
            row["fallback"] = t[9:]
        elif t.startswith("pre="):
            for step in t[4:].split(","):
                m = re.fullmatch(r"(\w+)(\+?)=(s\d+)", step)
                if not m:
                    raise TableError(f"{where}: bad step '{step}'")
                reg_index(m.group(1), where)
                row["pre"].append((m.group(1), "add" if m.group(2) else "mov", parse_value(m.group(3), where)[1]))
        else:
            raise TableError(f"{where}: unknown option '{t}'")
        i += 1
    row["sites"] = parse_sites(toks[i:], where)
    if not row["sites"]:
        raise TableError(f"{where}: no sites")
    if row["sig"] is None:
        raise TableError(f"{where}: sig= missing")
    if row["return_past"] and (row["removes"] or row["keep"]):
        raise TableError(f"{where}: return-past takes no removes= or keep=")
    # A kept register is popped last and would undo a result written into it.
    changed = [r for r in (row["copy"], row["result"]) if r] + [reg for reg, _, _ in row["pre"]]
    if row["zero_ebx"]:
        changed.append("ebx")
    clash = sorted(set(changed) & set(row["keep"]))
    if clash:
        raise TableError(f"{where}: {clash} both kept and changed")
    return row


# The conventions a hook or entry row may name, as the macros of
# morvane/core/CallingConventions.h.
CONVENTIONS = {"stdcall": "MRVN_STDCALL", "fastcall": "MRVN_FASTCALL", "thiscall": "MRVN_THISCALL",
               "cdecl": "MRVN_CDECL"}


def function_types(records, path=FORWARD_H):
    """The entry types of the host's function tables that Forward.h declares
    (using NAME = RESULT MRVN_CONV(TYPE name, ...);), as a row's signature and
    convention."""
    with open(path) as f:
        text = f.read()
    types = {}
    for m in re.finditer(r"^using (\w+) = ([^;()]+?) MRVN_(\w+)\(([^;]*?)\);", text, re.M | re.S):
        name, result, conv, params = m.groups()
        types_only = [re.sub(r"\s*\b\w+$", "", " ".join(p.split())) for p in params.split(",") if p.strip()]
        try:
            sig = parse_signature(f"{result}({','.join(types_only)})", len(types_only), records, f"{path}: {name}")
        except TableError:
            continue   # names a record the rows do not know: no row can use it
        types[name] = (conv.lower(), sig)
    for m in re.finditer(r"^using (\w+) = (\w+);", text, re.M):
        if m.group(2) in types:
            types[m.group(1)] = types[m.group(2)]
    return types


def parse_edge(toks, where, records, types):
    """A function the host enters without a bridge; the generated edge
    MrvnEdge_NAME has the host's convention and the row's types, and the own
    function mrvn::NAME the same.
      hook NAME CONVENTION sig=RESULT(TYPE,...) fallback=F   (a patched call or pointer)
      entry NAME TABLETYPE fallback=F                         (a host function table's
            entry, typed by its Forward.h entry type)"""
    kind = toks[0]
    if len(toks) < 3:
        raise TableError(f"{where}: {kind} row needs a name and " +
                         ("a convention" if kind == "hook" else "an entry type"))
    name = toks[1]
    if not re.fullmatch(r"[A-Za-z_]\w*", name):
        raise TableError(f"{where}: bad name '{name}'")
    row = {"kind": kind, "name": name, "conv": None, "sig": None, "fallback": None, "where": where}
    if kind == "entry":
        if toks[2] not in types:
            raise TableError(f"{where}: '{toks[2]}' is not an entry type of records/Forward.h")
        row["table_type"] = toks[2]
        row["conv"], row["sig"] = types[toks[2]]
    else:
        if toks[2] not in CONVENTIONS:
            raise TableError(f"{where}: unknown convention '{toks[2]}' (one of {', '.join(CONVENTIONS)})")
        row["conv"] = toks[2]
    for t in toks[3:]:
        if t.startswith("sig=") and kind == "hook" and row["sig"] is None:
            m = re.fullmatch(r"(.+?)\((.*)\)", t[4:])
            count = len(m.group(2).split(",")) if m and m.group(2).strip() else 0
            row["sig"] = parse_signature(t[4:], count, records, where)
        elif t.startswith("fallback=") and row["fallback"] is None:
            row["fallback"] = t[9:]
        else:
            raise TableError(f"{where}: unknown option '{t}'")
    if row["sig"] is None:
        raise TableError(f"{where}: sig= missing")
    fb = row["fallback"]
    if fb is not None and fb.startswith("host="):
        # The host's own routine through its catalogue function, with the
        # edge's typed values: its types are checked where the edge compiles.
        if kind != "hook" or not re.fullmatch(r"[A-Z0-9]+_\w+", fb[5:]):
            raise TableError(f"{where}: fallback {fb}: a hook row names a host routine of the catalogue "
                             "(an entry row has none)")
        return row
    check_fallback(row, {}, where)
    return row


def parse_redirect(toks, where):
    sites = parse_sites(toks[1:3], where)
    if len(sites) != 1:
        raise TableError(f"{where}: a redirect row needs @Module and one site")
    row = {"site": sites[0], "fill": None, "effects": []}
    for t in toks[3:]:
        if "=" not in t:
            raise TableError(f"{where}: unknown field '{t}'")
        k, v = t.split("=", 1)
        if k == "fill":
            row["fill"] = number(v, where, "fill=")
        elif k == "byte":
            row["effects"].append(("byte", number(v, where, "byte=", 0)))
        else:
            reg_index(k, where)
            m = re.fullmatch(r"slot\((\w+)\)", v)
            if m:
                reg_index(m.group(1), where)
                row["effects"].append(("slot", k, m.group(1)))
            elif v.startswith("esp+"):
                row["effects"].append(("esp", k, number(v[4:], where, "esp offset", 0)))
            else:
                reg_index(v, where)
                row["effects"].append(("copy", k, v))
    if row["fill"] is None:
        raise TableError(f"{where}: fill= missing")
    return row


def tokens(text):
    """Blank-separated tokens; a signature (sig=RESULT(TYPES)) and any other
    parenthesised part stay in one token, blanks and all."""
    return re.findall(r"sig=[^()]*\([^)]*\)|(?:[^\s(]|\([^)]*\))+", text)


def malformed(e):
    """What a row's own parse tripped on, in words."""
    if isinstance(e, KeyError):
        return f"{e.args[0]}= missing"
    if isinstance(e, IndexError):
        return "a field missing"
    return str(e)


def parse_table(path, records=None):
    if records is None:
        records = record_names()
    outs, ins, redirects, edges = [], [], [], []
    types = None

    def entry_types():
        nonlocal types
        if types is None:
            types = function_types(records)
        return types

    with open(path) as f:
        for n, line in enumerate(f, 1):
            toks = tokens(line.split("#", 1)[0])
            if not toks:
                continue
            where = f"{path}:{n}"
            kinds = {"out": (outs, lambda: parse_out(toks, where, records)),
                     "in": (ins, lambda: parse_in(toks, where, records)),
                     "redirect": (redirects, lambda: parse_redirect(toks, where)),
                     "hook": (edges, lambda: parse_edge(toks, where, records, entry_types())),
                     "entry": (edges, lambda: parse_edge(toks, where, records, entry_types()))}
            if toks[0] not in kinds:
                raise TableError(f"{where}: unknown row kind '{toks[0]}'")
            rows, parse_row = kinds[toks[0]]
            try:
                rows.append(parse_row())
            except (ValueError, KeyError, IndexError) as e:
                # A field missing or not of its form: the row is named all the same.
                raise TableError(f"{where}: malformed {toks[0]} row ({malformed(e)})") from None
    # Inbound and edge rows share the MrvnEdge_ names; the later row is named.
    in_order = sorted(edges + ins, key=lambda r: int(r["where"].rsplit(":", 1)[1]))
    for kind, rows in (("out", outs), ("in", ins), ("hook and entry", in_order)):
        seen = {}
        for r in rows:
            if r["name"] in seen:
                raise TableError(f"{r['where']}: duplicate {kind} row {r['name']} (first at {seen[r['name']]})")
            seen[r["name"]] = r["where"]
    outs_by_name = {r["name"]: r for r in outs}
    first = {}
    for r in ins:
        check_fallback(r, outs_by_name, r["where"])
        # Two bridges of one own function call the same declaration.
        other = first.setdefault(r["own"], r)
        if other["sig"]["result"][0] != r["sig"]["result"][0] or \
                [p[0] for p in other["sig"]["params"]] != [p[0] for p in r["sig"]["params"]]:
            raise TableError(f"{r['where']}: signature differs from {other['where']} of the same own function")
    return outs, ins, redirects, edges


# ---- asm -------------------------------------------------------------------------

class Target:
    def __init__(self, fmt):
        self.pe = fmt == "pe"

    def c(self, name):                 # a cdecl function or a data symbol
        return "_" + name if self.pe else name

    def std(self, name, argc):         # a stdcall function
        return f"_{name}@{4 * argc}" if self.pe else name

    def begin(self, sym):
        lines = ["    .p2align 4", f"    .globl {sym}"]
        if self.pe:
            lines.append(f"    .def {sym}; .scl 2; .type 32; .endef")
        else:
            lines.append(f"    .type {sym}, @function")
        lines.append(f"{sym}:")
        return lines

    def end(self, sym):
        return [] if self.pe else [f"    .size {sym}, .-{sym}"]


def ret(nbytes):
    return f"    ret ${nbytes}" if nbytes else "    ret"


SCRATCH = ["ecx", "edx", "eax"]     # free in own code's stdcall calls unless a row uses them


def dropped_arguments(row):
    """How many leading arguments a jump leaves out: the host's stack values
    are then exactly the own arguments after them, in order. None when the
    layout needs a frame: a register to give back, stack values in another
    order or with constants, or an argument loaded into two registers."""
    if row["saved"]:
        return None
    args = [a for _, a in row["loads"]]
    if len(set(args)) != len(args):
        return None
    m = row["args"] - len(row["stack"])
    if row["stack"] != [("arg", m + 1 + i) for i in range(len(row["stack"]))]:
        return None
    return m


def outbound_asm(t, row):
    sym = t.std("MrvnOut_" + row["name"], row["args"])
    # The accessor record's slot (offset 0) holds the bound host address.
    slot = "mrvn_acc_" + row["name"]
    loaded = {r for r, _ in row["loads"]}
    kept = row["saved"]
    # The slot is read once: into a register that nothing else uses, or, for
    # the few rows that take eax, ecx and edx all, onto the stack.
    free = [r for r in SCRATCH if r not in loaded and r not in kept]
    target = free[0] if free else None
    # A register the row gives back but does not load can hold the slot once
    # it is saved: the slot is read after the saves then.
    late = None if target else next((r for r in kept if r not in loaded), None)
    m = dropped_arguments(row)
    body = t.begin(sym)
    body.append("0:")
    if target:
        body += [f"    movl {slot}, %{target}", f"    testl %{target}, %{target}", "    je 9f"]
    elif m is not None:
        # No frame and no register for the slot (eax, ecx and edx all
        # loaded): the slot is tested in memory and jumped through. A bound
        # slot never changes (only tests unbind), so both reads agree.
        body += [f"    cmpl $0, {slot}", "    je 9f"]
    elif late:
        body += [f"    pushl %{r}" for r in kept]
        body += [f"    movl {slot}, %{late}", f"    testl %{late}, %{late}", "    je 8f"]
        target = late
    else:
        body += [f"    pushl {slot}", "    cmpl $0, (%esp)", "    je 8f"]
    if m is not None:
        # No frame: the slot's register is the one the row leaves free. Take
        # the return address off, the dropped arguments into their registers
        # (or away), load those the host also finds on its stack, put the
        # return address back and jump; the host's ret removes the rest.
        spare = [r for r in free if r != target]
        into = {a: r for r, a in row["loads"] if a <= m}
        if m and spare:
            # Plain pops: a pop into memory costs more.
            body.append(f"    popl %{spare[0]}")
            skipped = 0
            for a in range(1, m + 1):
                if a in into:
                    if skipped:
                        body.append(f"    leal {4 * skipped}(%esp), %esp")
                        skipped = 0
                    body.append(f"    popl %{into[a]}")
                else:
                    skipped += 1
            if skipped:
                body.append(f"    leal {4 * skipped}(%esp), %esp")
            for r, a in row["loads"]:
                if a > m:
                    body.append(f"    movl {4 * (a - m - 1)}(%esp), %{r}")
            body.append(f"    pushl %{spare[0]}")
        elif m:
            # No register to spare: the return address moves into the last
            # dropped argument's word, read first, through a loaded register
            # that gets its own value after.
            if m in into:
                body.append(f"    movl {4 * m}(%esp), %{into[m]}")
            temp = next(r for r, _ in row["loads"] if r != into.get(m))
            body += ["    movl (%esp), %" + temp, f"    movl %{temp}, {4 * m}(%esp)"]
            for r, a in row["loads"]:
                if a != m:
                    body.append(f"    movl {4 * a}(%esp), %{r}")
            body.append(f"    leal {4 * m}(%esp), %esp")
        else:
            for r, a in row["loads"]:
                body.append(f"    movl {4 * a}(%esp), %{r}")
        body.append(f"    jmp *%{target}" if target else f"    jmp *{slot}")
    else:
        depth = 0 if target else 4
        for r in kept:
            if not late:
                body.append(f"    pushl %{r}")
            depth += 4
        for kind, v in reversed(row["stack"]):
            if kind == "const":
                body.append(f"    pushl ${v}")
            else:
                body.append(f"    pushl {depth + 4 * v}(%esp)")
            depth += 4
        for r, a in row["loads"]:
            body.append(f"    movl {depth + 4 * a}(%esp), %{r}")
        body.append(f"    call *%{target}" if target else f"    call *{depth - 4}(%esp)")
        for r in reversed(kept):
            body.append(f"    popl %{r}")
        if not target:
            body.append("    leal 4(%esp), %esp")
        body.append(ret(4 * row["args"]))
    if late:
        body += ["8:"] + [f"    popl %{r}" for r in reversed(kept)]
    elif not target and m is None:
        body += ["8:", "    leal 4(%esp), %esp"]
    # Not bound yet: bind it (an address that cannot be bound ends the process,
    # never a call of 0) and start again; nothing is loaded at this point.
    body += ["9:",
             "    pushl %eax", "    pushl %ecx", "    pushl %edx",
             f"    pushl ${slot}",
             f"    call {t.c('MrvnBindOutboundTarget')}",
             "    addl $4, %esp",
             "    popl %edx", "    popl %ecx", "    popl %eax",
             "    jmp 0b"]
    body += t.end(sym)
    return body


def inbound_jump_scratch(row):
    """The register that carries the return address when the bridge can jump
    to the own function instead of calling it, else None. It can when nothing
    follows the call (no kept register, flags, copy or result step) and the
    values are registers followed by s1..sK with K removed: the own function
    then removes exactly what the bridge pushed plus K."""
    if row["keep"] or row["flags"] or row["copy"] or row["result"] or row["zero_ebx"] or row["return_past"]:
        return None
    values = row["values"]
    regs = [v for kind, v in values if kind == "reg"]
    if values[:len(regs)] != [("reg", r) for r in regs]:
        return None
    if values[len(regs):] != [("stack", k + 1) for k in range(len(values) - len(regs))]:
        return None
    if row["removes"] != len(values) - len(regs):
        return None
    changed = {reg for reg, _, _ in row["pre"]}
    free = [r for r in SCRATCH if r not in regs and r not in changed]
    return free[0] if free else None


def after_call_steps(row):
    """Whether the row does anything once the own function has returned."""
    return bool(row["keep"] or row["flags"] or row["copy"] or row["result"] or row["zero_ebx"]
                or row["return_past"])


def stack_operand(src, base):
    kind, x = src
    if kind == "reg":
        return f"%{x}"
    if kind == "const":
        return f"${x}"
    return f"{x - base}(%esp)" if x != base else "(%esp)"


def frame_in_place(dests, scratch):
    """Writes the callee's frame where the caller's was, for a jump instead of
    a call. dests maps byte offsets from the entry esp (one word each, from
    the new esp up) to their sources: ("mem", offset), ("reg", r) or
    ("const", v); memory sources lie at or above the entry esp. Words below
    the entry esp are pushed (nothing is written under esp), the others moved
    in an order that reads every word before it is overwritten, a cycle broken
    through a scratch register. A scratch register (of `scratch`) is used only
    while no move still reads it as a value. Returns the lines, which leave
    esp at the lowest destination, or None when the registers do not suffice."""
    lines, base = [], 0        # base: where esp is, from the entry esp
    new_esp = min(dests)
    pending = {o: s for o, s in dests.items() if s != ("mem", o)}

    def free():
        return [r for r in scratch if ("reg", r) not in pending.values()]

    def at(o):
        return stack_operand(("mem", o), base)

    if new_esp > 0 and pending.get(new_esp) == ("mem", 0) and free():
        # The return address moves up: pop it, which raises esp on the way.
        r = free()[0]
        lines.append(f"    popl %{r}")
        base = 4
        pending[new_esp] = ("reg", r)
    for o in sorted((o for o in pending if o < 0), reverse=True):
        lines.append(f"    pushl {stack_operand(pending.pop(o), base)}")
        base -= 4

    def read_later(o):
        return ("mem", o) in pending.values()

    while pending:
        ready = [o for o in sorted(pending) if not read_later(o)]
        if not ready:
            # Every word still to write is read by another move: hold one.
            o = min(pending)
            if not free():
                return None
            r = free()[0]
            lines.append(f"    movl {at(o)}, %{r}")
            pending = {d: ("reg", r) if s == ("mem", o) else s for d, s in pending.items()}
            continue
        o = ready[-1]
        src = pending.pop(o)
        if src[0] == "mem":
            if not free():
                return None
            r = free()[0]
            lines += [f"    movl {at(src[1])}, %{r}", f"    movl %{r}, {at(o)}"]
        else:
            lines.append(f"    movl {stack_operand(src, base)}, {at(o)}")
    if new_esp != base:
        lines.append(f"    leal {new_esp - base}(%esp), %esp")
    return lines


def inbound_frame_in_place(row):
    """The frameless form of a row that does nothing after the own function:
    the own function's stdcall frame is written where the host's was (its
    return address and values end where the words the host's call removes
    end), and the bridge jumps. None when a row needs more scratch registers
    than it leaves free."""
    if after_call_steps(row):
        return None
    n = len(row["values"])
    new_esp = 4 * (row["removes"] - n)
    dests = {new_esp: ("mem", 0)}
    for i, (kind, v) in enumerate(row["values"], 1):
        dests[new_esp + 4 * i] = ("reg", v) if kind == "reg" else ("mem", 4 * v if kind == "stack" else 4 + v)
    changed = {reg for reg, _, _ in row["pre"]}
    return frame_in_place(dests, [r for r in SCRATCH if r not in changed])


def inbound_asm(t, row, sym, call):
    body = t.begin(sym)
    scratch = inbound_jump_scratch(row)
    moves = None if scratch else inbound_frame_in_place(row)
    if moves is not None:
        for reg, op, k in row["pre"]:
            body.append(f"    {op}l {4 * k}(%esp), %{reg}")
        body += moves
        body.append(f"    jmp {call}")
        body += t.end(sym)
        return body
    if scratch:
        # The register values go under the host's return address; the own
        # function returns straight to the host.
        for reg, op, k in row["pre"]:
            body.append(f"    {op}l {4 * k}(%esp), %{reg}")
        regs = [v for kind, v in row["values"] if kind == "reg"]
        if regs:
            body.append(f"    popl %{scratch}")
            for r in reversed(regs):
                body.append(f"    pushl %{r}")
            body.append(f"    pushl %{scratch}")
        body.append(f"    jmp {call}")
        body += t.end(sym)
        return body
    depth = 0
    keep = [r for r in REGS if r in row["keep"]]
    for r in keep:
        body.append(f"    pushl %{r}")
        depth += 4
    for reg, op, k in row["pre"]:
        body.append(f"    {op}l {depth + 4 * k}(%esp), %{reg}")
    for kind, v in reversed(row["values"]):
        if kind == "reg":
            body.append(f"    pushl %{v}")
        elif kind == "stack":
            body.append(f"    pushl {depth + 4 * v}(%esp)")
        else:
            body.append(f"    pushl {depth + 4 + v}(%esp)")
        depth += 4
    body.append(f"    call {call}")
    if row["copy"]:
        body.append(f"    movl %eax, %{row['copy']}")
    if row["result"]:
        body.append(f"    movl %eax, %{row['result']}")
    if row["zero_ebx"]:
        body += ["    testl %eax, %eax", "    jnz 1f", "    xorl %ebx, %ebx", "1:"]
    if row["flags"]:
        body.append("    testl %eax, %eax")      # pops and ret n leave the flags alone
    for r in reversed(keep):
        body.append(f"    popl %{r}")
    if row["return_past"]:
        body += ["    popl %ecx", "    ret $4"]
    else:
        body.append(ret(4 * row["removes"]))
    body += t.end(sym)
    return body


def redirect_symbol(row):
    return f"MrvnRedirect_{row['site'][0]}_{row['site'][1]:X}"


def redirect_asm(t, row):
    sym = t.c(redirect_symbol(row))
    base = t.c("MrvnRelocatedClientArray")
    spare = t.c("MrvnRelocatedClientSpare")
    body = t.begin(sym)
    # Values taken from the host's esp come first, while esp is still the entry esp.
    for eff in row["effects"]:
        if eff[0] == "esp":
            body.append(f"    leal {4 + eff[2]}(%esp), %{eff[1]}")
    # The replaced instructions left the flags alone; so does the bridge.
    body.append("    pushfl")
    for eff in row["effects"]:
        if eff[0] == "slot":
            reg, idx = eff[1], eff[2]
            body += [f"    cmpl ${SLOT_LAST_INDEX}, %{idx}",
                     "    ja 1f",
                     f"    leal {base}+4(,%{idx},4), %{reg}",
                     "    jmp 2f",
                     f"1:  movl ${spare}, %{reg}",
                     "2:"]
        elif eff[0] == "copy":
            body.append(f"    movl %{eff[2]}, %{eff[1]}")
        elif eff[0] == "byte":
            body.append(f"    movb ${eff[1]}, (%esi)")
    body += ["    popfl", "    ret"]
    body += t.end(sym)
    return body


# ---- C++ -------------------------------------------------------------------------

def asm_block(lines):
    return 'asm(R"MRVNASM(\n    .text\n' + "\n".join(lines) + '\n)MRVNASM");\n'


def args_decl(n):
    return ", ".join(["uint32_t"] * n) if n else "void"


HEADER = "// Generated by morvane/binding/gen_bridges.py from Bridges.table. Do not edit.\n"


def write(path, text):
    """Writes only a changed file: what includes it is not rebuilt for nothing."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                return
    with open(path, "w") as f:
        f.write(text)


def edge_params(r, names=False):
    ps = r["sig"]["params"]
    if not ps:
        return "void" if not names else ""
    return ", ".join(f"{p[1]} v{i + 1}" if names else p[1] for i, p in enumerate(ps))


# A result narrower than a word reaches the host as the whole word it reads:
# the edge widens it (bool and unsigned to uint32_t, signed to int32_t).
WIDENED = {"bool": "uint32_t", "uint8_t": "uint32_t", "uint16_t": "uint32_t", "int8_t": "int32_t",
           "int16_t": "int32_t"}


def edge_result(r):
    """The C++ result type of a hook or entry row's edge."""
    return WIDENED.get(r["sig"]["result"][0], r["sig"]["result"][1])


def gen_host_edges_h(edges):
    """The own function of every hook and entry row (in namespace mrvn, in the
    host's convention, as the row types it) and the edge the host enters."""
    h = [HEADER, "#pragma once", "#include <cstdint>", "",
         "#include \"morvane/binding/records/Forward.h\"   // the host records that rows name by pointer", "",
         "// The own functions behind the hook and entry rows (the host enters them",
         "// directly: a patched call or pointer, a host function table), typed by their",
         "// rows: a definition of other types or with noexcept does not compile. They",
         "// may throw; their edges catch it.",
         "namespace mrvn {"]
    for r in edges:
        h.append(f"{r['sig']['result'][1]} {CONVENTIONS[r['conv']]} {r['name']}({edge_params(r)});")
    h += ["}  // namespace mrvn", "",
          "// The edge of each hook and entry row, what the host enters: the own function,",
          "// or the row's fallback when it throws (logged with the own function's name).",
          'extern "C" {']
    for r in edges:
        h.append(f"{edge_result(r)} {CONVENTIONS[r['conv']]} {edge_name(r)}({edge_params(r)}) noexcept;")
    h += ['}  // extern "C"', "",
          "namespace mrvn::bridges {",
          f"inline constexpr int kHookEdgeCount = {sum(r['kind'] == 'hook' for r in edges)};",
          f"inline constexpr int kEntryEdgeCount = {sum(r['kind'] == 'entry' for r in edges)};",
          "}  // namespace mrvn::bridges", ""]
    return "\n".join(h)


def gen_header(outs, ins, redirects):
    h = [HEADER, "#pragma once", "#include <cstdint>", "",
         "#include \"morvane/binding/records/Forward.h\"   // the host records that rows name by pointer", "",
         "extern \"C\" {", "",
         "// Outbound bridges: own code calls them with ordinary arguments.",
         ]
    for r in outs:
        h.append(out_declaration(r) + ";")
    h += ["", "// Inbound bridges carried by the DLL (rows marked on); patch records point host calls here."]
    for r in ins:
        if r["on"]:
            h.append(f"void MrvnIn_{r['name']}();")
    h += ["", "// The own functions behind them, typed by their rows: a definition of other",
          "// types does not compile. They may throw; their edges below catch it."]
    declared = set()
    for r in ins:
        if r["on"] and r["own"] not in declared:
            declared.add(r["own"])
            h.append(own_declaration(r) + ";")
    h += ["", "// The exception edge of each bridge: the own function, or the row's fallback",
          "// when it throws (logged with the hook's name). What the bridge calls."]
    for r in ins:
        if r["on"]:
            h.append(f"uint32_t MRVN_STDCALL {edge_name(r)}({args_decl(len(r['values']))}) noexcept;")
    h += ["", "// Index-redirect bridges and the array they relocate into."]
    for r in redirects:
        h.append(f"void {redirect_symbol(r)}();")
    h += [f"extern uint8_t MrvnRelocatedClientArray[{RELOCATED_ARRAY_BYTES}];",
          "extern uint32_t MrvnRelocatedClientSpare;   // where indices past the array land",
          "",
          "// Binds the accessor whose slot an outbound bridge found empty (FatalError when it cannot).",
          "void MrvnBindOutboundTarget(void* accessor);",
          "",
          "}  // extern \"C\"",
          "",
          "// The own failure paths that inbound rows name (fallback=own=NAME): what the",
          "// own function answers when it fails, undoing what it made; typed by the row.",
          "namespace mrvn {"]
    for r in ins:
        if r["on"] and r["fallback"].startswith("own="):
            params = ", ".join(p[1] for p in r["sig"]["params"]) or "void"
            h.append(f"{r['sig']['result'][1]} {r['fallback'][4:]}({params}) noexcept;")
    h += ["}  // namespace mrvn",
          "",
          "namespace mrvn::bridges {",
          f"inline constexpr int kOutboundCount = {len(outs)};",
          f"inline constexpr int kInboundCount = {len(ins)};",
          f"inline constexpr int kRedirectCount = {len(redirects)};",
          f"inline constexpr uint32_t kRelocatedLastIndex = {SLOT_LAST_INDEX};",
          "}  // namespace mrvn::bridges", ""]
    return "\n".join(h)


def out_declaration(r):
    """Typed by the row's sig=."""
    params = ", ".join(p[1] for p in r["sig"]["params"]) or "void"
    return f"{r['sig']['result'][1]} MRVN_STDCALL MrvnOut_{r['name']}({params})"


def own_declaration(r):
    sig = r["sig"]
    params = ", ".join(p[1] for p in sig["params"]) or "void"
    return f"{sig['result'][1]} MRVN_STDCALL {r['own']}({params})"


def edge_name(r):
    return "MrvnEdge_" + r["name"]


def edge_catch(name, answer):
    """The end of a generated edge: the catch where the host's call ends, which
    logs the name once and gives the answer (None: the process ends)."""
    c = ["    } catch (...) {"]   # the generated edge itself: where the host's call ends
    if answer is None:
        c.append(f'        mrvn::edge::FatalHookFault("{name}");')
    else:
        c += ["        static std::atomic_flag logged;", f'        mrvn::edge::ReportHookFault("{name}", logged);', answer]
    return c + ["    }", "}", ""]


def gen_edges_cpp(ins):
    """The exception edge of every inbound bridge that is switched on."""
    c = [HEADER, '#include "morvane/binding/Bridges.h"', '#include "morvane/binding/HookEdge.h"',
         '#include "morvane/binding/HostCatalogue.h"   // the host routines of host=NAME(...) fallbacks', "",
         "using mrvn::edge::FromWord;", "using mrvn::edge::ToWord;", "", 'extern "C" {', ""]
    for r in ins:
        if not r["on"]:
            continue
        sig, n = r["sig"], len(r["values"])
        words = ", ".join(f"uint32_t v{i + 1}" for i in range(n)) or "void"
        call = f"{r['own']}(" + ", ".join(f"FromWord<{p[1]}>(v{i + 1})" for i, p in enumerate(sig["params"])) + ")"
        fb = r["fallback"]
        if sig["result"][2] == "void":
            body = [f"        {call};", "        return 0;"]
        else:
            body = [f"        return ToWord({call});"]
        if fb == "none":
            answer = "        return 0;"
        elif fb == "fatal":
            answer = None
        elif fb == '""':
            answer = f"        return ToWord(static_cast<{sig['result'][1]}>({'u' if '16' in sig['result'][1] else ''}\"\"));"
        elif re.fullmatch(r"host=\w+\(.*\)", fb):
            # The host routine of the catalogue, with the values the row picks, typed.
            name, picked = fb[5:].split("(", 1)
            args = [int(a.strip()[1:]) for a in picked[:-1].split(",") if a.strip()]
            host = f"::{name}(" + ", ".join(f"FromWord<{sig['params'][k - 1][1]}>(v{k})" for k in args) + ")"
            answer = f"        return ToWord(static_cast<{sig['result'][1]}>({host}));"
        elif fb.startswith("host="):
            answer = f"        return MrvnOut_{fb[5:]}(" + ", ".join(f"v{i + 1}" for i in range(n)) + ");"
        elif re.fullmatch(r"a\d+", fb):
            answer = f"        return v{fb[1:]};"
        elif fb.startswith("own="):
            # The own failure path, with the values typed as the row types them.
            typed = ", ".join(f"FromWord<{p[1]}>(v{i + 1})" for i, p in enumerate(sig["params"]))
            answer = f"        return ToWord(mrvn::{fb[4:]}({typed}));"
        else:
            answer = f"        return ToWord(static_cast<{sig['result'][1]}>({fb}));"
        c += [f"uint32_t MRVN_STDCALL {edge_name(r)}({words}) noexcept {{", "    try {"] + body + \
             edge_catch(r["name"], answer)
    c += ['}  // extern "C"', ""]
    return "\n".join(c)


def gen_host_edges_cpp(edges):
    """The edge of every hook and entry row: in the host's convention, it calls
    the own function and answers the row's fallback when that throws."""
    c = [HEADER, '#include "morvane/binding/HostEdges.h"', '#include "morvane/binding/HookEdge.h"',
         '#include "morvane/binding/HostCatalogue.h"   // the host routines of host= fallbacks', "",
         'extern "C" {', ""]
    for r in edges:
        sig, n = r["sig"], len(r["sig"]["params"])
        rtype, rkind = edge_result(r), sig["result"][2]
        call = f"mrvn::{r['name']}(" + ", ".join(f"v{i + 1}" for i in range(n)) + ")"
        if rtype != sig["result"][1]:
            call = f"static_cast<{rtype}>({call})"
        fb = r["fallback"]
        if fb.startswith("host="):
            host = f"::{fb[5:]}(" + ", ".join(f"v{i + 1}" for i in range(n)) + ")"
            answer = f"        {host};\n        return;" if rkind == "void" else f"        return {host};"
        elif fb == "none":
            answer = "        return;"
        elif fb == "fatal":
            answer = None
        elif fb == '""':
            answer = f"        return {'u' if '16' in rtype else ''}\"\";"
        elif re.fullmatch(r"a\d+", fb):
            answer = f"        return v{fb[1:]};"
        elif rkind == "pointer":
            answer = "        return nullptr;"
        else:
            answer = f"        return static_cast<{rtype}>({fb});"
        c += [f"{rtype} {CONVENTIONS[r['conv']]} {edge_name(r)}({edge_params(r, names=True)}) noexcept {{",
              "    try {", f"        {'' if rkind == 'void' else 'return '}{call};"] + edge_catch(r["name"], answer)
    c += ['}  // extern "C"', ""]
    return "\n".join(c)


def gen_asm_cpp(t, outs, ins, redirects):
    lines = []
    for r in outs:
        lines += outbound_asm(t, r)
    for r in ins:
        if r["on"]:
            n = len(r["values"])
            lines += inbound_asm(t, r, t.c("MrvnIn_" + r["name"]), t.std(edge_name(r), n))
    for r in redirects:
        lines += redirect_asm(t, r)
    c = [HEADER, '#include "morvane/binding/Bridges.h"', "",
         "alignas(16) uint8_t MrvnRelocatedClientArray[" + str(RELOCATED_ARRAY_BYTES) + "];",
          "// Initialised data, apart from the array (zero-filled data): an index",
          "// one past the array can never land on the spare by accident.",
          "alignas(16) __attribute__((section(\".data\"))) uint32_t MrvnRelocatedClientSpare = 0;", "",
          asm_block(lines)]
    return "\n".join(c)


def gen_sites_inc(ins):
    s = [HEADER, "// MRVN_INBOUND_SITE(bridge, module, offset of the rel32, new call)"]
    for r in ins:
        if r["on"]:
            for mod, off, new in r["sites"]:
                s.append(f'MRVN_INBOUND_SITE(MrvnIn_{r["name"]}, "{mod}", 0x{off:X}, {"true" if new else "false"})')
    return "\n".join(s) + "\n"


def cpp_value(v):
    kind, x = v
    if kind == "reg":
        return f"{{ValueKind::Register, {REGS.index(x)}}}"
    if kind == "stack":
        return f"{{ValueKind::Stack, {x}}}"
    return f"{{ValueKind::Deep, {x}}}"


def gen_probes_cpp(t, outs, ins, redirects, edges=()):
    lines = []
    probe = "*" + t.c("MrvnInboundProbeCallee")   # as an operand of call or jmp
    for r in ins:
        lines += inbound_asm(t, r, t.c("MrvnInProbe_" + r["name"]), probe)
    c = [HEADER, '#include "morvane/binding/Bridges.h"', '#include "morvane/binding/BridgeRows.h"',
         '#include "morvane/binding/HostEdges.h"',
         '#include "morvane/binding/HostCatalogue.h"', "",
         "extern \"C\" {", "uint32_t MrvnInboundProbeCallee = 0;"]
    c += [f"void MrvnInProbe_{r['name']}();" for r in ins]
    c += ["}", "", "namespace mrvn::bridges {", ""]
    c.append("const OutboundRow kOutboundRows[kOutboundCount] = {")
    for r in outs:
        loads = ", ".join(f"{{{REGS.index(g)}, {a}}}" for g, a in r["loads"])
        stack = ", ".join(f"{{{'true' if k == 'const' else 'false'}, {v}}}" for k, v in r["stack"])
        c.append(f'    {{"{r["name"]}", reinterpret_cast<const void*>(&MrvnOut_{r["name"]}), '
                 f'&mrvn::acc::{r["name"]}.slot, {r["args"]}, {"true" if r["regular"] else "false"}, '
                 f'{"true" if r["noresult"] else "false"}, 0x{mask(r["saved"]):02X}, '
                 f'{len(r["loads"])}, {{{loads}}}, {len(r["stack"])}, {{{stack}}}}},')
    c.append("};\n")
    for i, r in enumerate(ins):
        sites = ", ".join(f'{{"{m}", 0x{o:X}, {"true" if n else "false"}}}' for m, o, n in r["sites"])
        c.append(f"static const Site kSites{i}[] = {{{sites}}};")
    c.append("\nconst InboundRow kInboundRows[kInboundCount] = {")
    for i, r in enumerate(ins):
        vals = ", ".join(cpp_value(v) for v in r["values"])
        pre = ", ".join(f"{{{REGS.index(g)}, {'true' if op == 'add' else 'false'}, {k}}}" for g, op, k in r["pre"])
        bridge = f'reinterpret_cast<const void*>(&MrvnIn_{r["name"]})' if r["on"] else "nullptr"
        c.append(f'    {{"{r["name"]}", "{r["own"]}", reinterpret_cast<const void*>(&MrvnInProbe_{r["name"]}), {bridge}, '
                 f'{len(r["values"])}, {{{vals}}}, {r["removes"]}, 0x{mask(r["keep"]):02X}, '
                 f'{"true" if r["flags"] else "false"}, {REGS.index(r["copy"]) if r["copy"] else -1}, '
                 f'{REGS.index(r["result"]) if r["result"] else -1}, {"true" if r["zero_ebx"] else "false"}, '
                 f'{"true" if r["return_past"] else "false"}, {len(r["pre"])}, {{{pre}}}, '
                 f'{"true" if r["on"] else "false"}, {len(r["sites"])}, kSites{i}}},')
    c.append("};\n")
    c.append("const RedirectRow kRedirectRows[kRedirectCount] = {")
    for r in redirects:
        c.append(f'    {{"{r["site"][0]}", 0x{r["site"][1]:X}, {r["fill"]}, '
                 f'reinterpret_cast<const void*>(&{redirect_symbol(r)})}},')
    c.append("};\n")
    for kind, count in (("hook", "kHookEdgeCount"), ("entry", "kEntryEdgeCount")):
        rows = [r for r in edges if r["kind"] == kind]
        c.append(f"const EdgeRow k{kind.capitalize()}EdgeRows[{count} + 1] = {{")
        for r in rows:
            c.append(f'    {{"{r["name"]}", reinterpret_cast<const void*>(&{edge_name(r)})}},')
        c.append("    {nullptr, nullptr},   // the end")
        c.append("};\n")
    c += ["}  // namespace mrvn::bridges", "", asm_block(lines)]
    return "\n".join(c)


def main(argv):
    if len(argv) != 4 or argv[2] not in ("elf", "pe"):
        print(__doc__, file=sys.stderr)
        return 2
    table, fmt, outdir = argv[1:]
    try:
        outs, ins, redirects, edges = parse_table(table)
    except (TableError, ValueError, KeyError, IndexError) as e:
        print(f"gen_bridges: {e}", file=sys.stderr)
        return 1
    t = Target(fmt)
    write(os.path.join(outdir, "morvane/binding/Bridges.h"), gen_header(outs, ins, redirects))
    write(os.path.join(outdir, "morvane/binding/HostEdges.h"), gen_host_edges_h(edges))
    write(os.path.join(outdir, "morvane/binding/InboundSites.inc"), gen_sites_inc(ins))
    write(os.path.join(outdir, "BridgesAsm.cpp"), gen_asm_cpp(t, outs, ins, redirects))
    write(os.path.join(outdir, "BridgeProbes.cpp"), gen_probes_cpp(t, outs, ins, redirects, edges))
    write(os.path.join(outdir, "InboundEdges.cpp"), gen_edges_cpp(ins))
    write(os.path.join(outdir, "HostEdges.cpp"), gen_host_edges_cpp(edges))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
