#!/usr/bin/env python3
"""The bridge generator's rows: the signature and fallback columns it checks,
what it writes from them, and that it writes the same bytes every time."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "morvane", "binding"))
import gen_bridges as gen  # noqa: E402

RECORDS = {"Unit", "GameInstance"}
OUT = "out D2GAME_Host  eax  +1  sig=uint32_t(uint32_t,uint32_t)\n"   # two words, for host= fallbacks


def table(text):
    f = tempfile.NamedTemporaryFile("w", suffix=".table", delete=False)
    f.write(text)
    f.close()
    return f.name


def parse(text):
    path = table(text)
    try:
        return gen.parse_table(path, RECORDS)
    finally:
        os.unlink(path)


class Faults(unittest.TestCase):
    def test_a_wrong_type_or_fallback_stops_the_generator_with_the_row_named(self):
        cases = [
            # (row, what the message says)
            ("in Hook eax,s1 removes=1 on sig=uint32_t(Widget*,uint32_t) fallback=0 @D2Game 100",
             "unknown type 'Widget*'"),
            ("in Hook eax,s1 removes=1 on sig=uint32_t(unsigned,uint32_t) fallback=0 @D2Game 100",
             "unknown type 'unsigned'"),
            ("in Hook eax,s1 removes=1 on sig=Unit(uint32_t,uint32_t) fallback=0 @D2Game 100",
             "unknown type 'Unit'"),
            ("in Hook eax,s1 removes=1 on sig=uint32_t(uint32_t) fallback=0 @D2Game 100",
             "1 types for 2 values"),
            ("in Hook eax,s1 removes=1 on fallback=0 @D2Game 100", "sig= missing"),
            ("in Hook eax,s1 removes=1 on sig=uint32_t(Unit*,int32_t) @D2Game 100", "fallback= missing"),
            ("in Hook eax on sig=uint8_t(Unit*) fallback=256 @D2Game 100", "does not fit uint8_t"),
            ("in Hook eax on sig=int32_t(Unit*) fallback=0xFFFFFFFF @D2Game 100", "does not fit int32_t"),
            ("in Hook eax on sig=Unit*(Unit*) fallback=1 @D2Game 100", "pointer result (only 0)"),
            ("in Hook eax on sig=void(Unit*) fallback=0 @D2Game 100", "void result takes fallback=none"),
            ("in Hook eax on sig=uint32_t(Unit*) fallback=none @D2Game 100", "fallback none for a uint32_t"),
            ("in Hook eax on sig=uint32_t(Unit*) fallback=seven @D2Game 100", "bad fallback 'seven'"),
            ("in Hook eax,s1 removes=1 on sig=uint32_t(uint32_t,uint32_t) fallback=a3 @D2Game 100",
             "fallback a3 outside a1..a2"),
            ("in Hook eax,s1 removes=1 on sig=uint32_t(Unit*,uint32_t) fallback=a1 @D2Game 100",
             "fallback a1 is a Unit*"),
            ("in Hook eax on sig=uint32_t(uint32_t) fallback=\"\" @D2Game 100", "fallback \"\" for a uint32_t"),
            ("in Hook eax,s1 removes=1 on sig=uint32_t(Unit*,uint32_t) fallback=host=D2GAME_Gone @D2Game 100",
             "'D2GAME_Gone' has no outbound row"),
            ("in Hook eax on sig=uint32_t(Unit*) fallback=host=D2GAME_Host @D2Game 100",
             "D2GAME_Host takes 2 values, the row gives 1"),
            ("in Hook eax,s1 removes=1 on sig=Unit*(Unit*,uint32_t) fallback=host=D2GAME_Host @D2Game 100",
             "answers a word, the result is a Unit*"),
            # A host routine of the catalogue with the values the row picks.
            ("in Hook eax,s1 removes=1 on sig=uint32_t(Unit*,uint32_t) fallback=host=D2GAME_Quest(a1,a3) @D2Game 100",
             "'a3' is not one of a1..a2"),
            ("in Hook eax,s1 removes=1 on sig=uint32_t(Unit*,uint32_t) fallback=host=D2GAME_Quest(a0) @D2Game 100",
             "'a0' is not one of a1..a2"),
            ("in Hook eax,s1 removes=1 on sig=uint32_t(Unit*,uint32_t) fallback=host=D2GAME_Quest(s1) @D2Game 100",
             "'s1' is not one of a1..a2"),
            ("in Hook eax on sig=uint32_t(Unit*) fallback=host=quest(a1) @D2Game 100", "bad fallback 'host=quest(a1)'"),
            ("in Hook eax on sig=uint32_t(Unit*) fallback=own=Undo(a1) @D2Game 100", "bad fallback 'own=Undo(a1)'"),
            ("in Hook eax on sig=void(Unit*) fallback=own=Undo @D2Game 100", "void result takes fallback=none"),
            # Outbound rows: the same types, one per argument, whole words only.
            ("out D2GAME_Typed eax +1 sig=uint32_t(Widget*,uint32_t)", "unknown type 'Widget*'"),
            ("out D2GAME_Typed eax +1 sig=uint32_t(Unit*)", "1 types for 2 values"),
            ("out D2GAME_Typed args=3 load=ecx:a2 stack=a1,a3 sig=Unit*(GameInstance*,Unit*)",
             "2 types for 3 values"),
            ("out D2GAME_Typed eax +0 sig=bool(Unit*)", "bool is narrower than the host's word"),
            ("out D2GAME_Typed eax +1 sig=uint32_t(Unit*,uint16_t)", "uint16_t is narrower"),
            ("out D2GAME_Typed eax +0 noresult sig=uint32_t(Unit*)", "noresult row gives nothing back"),
            ("out D2GAME_Typed eax +0 sig=uint32_t(Unit*) sig=uint32_t(Unit*)", "two signatures"),
            ("out D2GAME_Typed eax +0 sig=uint32_t[Unit*]", "bad signature"),
            ("out D2GAME_Typed eax +0", "sig= missing"),
            ("out D2GAME_Typed args=1 load=eax:a1 stack= restore=edx sig=uint32_t(Unit*)",
             "restore=edx: own code does not expect edx back"),
            # Hook and entry rows: the host's convention, or an entry type of Forward.h, and a fallback
            # of the result's type (a hook's may be a host routine of the catalogue).
            ("hook Rule regparm sig=int32_t(Unit*) fallback=0", "unknown convention 'regparm'"),
            ("hook Rule stdcall fallback=0", "sig= missing"),
            ("hook Rule stdcall sig=int32_t(Widget*) fallback=0", "unknown type 'Widget*'"),
            ("hook Rule stdcall sig=int32_t(Unit*)", "fallback= missing"),
            ("hook Rule fastcall sig=Unit*(Unit*) fallback=-1", "pointer result (only 0)"),
            ("hook Rule stdcall sig=void(Unit*) fallback=0", "void result takes fallback=none"),
            ("hook Rule stdcall sig=int32_t(Unit*,int32_t) fallback=a1", "fallback a1 is a Unit*"),
            ("hook Rule stdcall sig=int32_t(Unit*) fallback=host=not_a_routine", "a hook row names a host routine"),
            ("hook Rule stdcall sig=int32_t(Unit*) fallback=own=Undo", "only an inbound row names an own failure path"),
            ("entry Rule ClientMissileDoFunction fallback=own=Undo", "only an inbound row names an own failure path"),
            ("hook Rule stdcall sig=int32_t(Unit*) fallback=0 removes=1", "unknown option 'removes=1'"),
            ("hook Rule", "hook row needs a name and a convention"),
            ("entry Rule SpellFunction fallback=0", "'SpellFunction' is not an entry type of records/Forward.h"),
            ("entry Rule ClientMissileDoFunction fallback=none", "fallback none for a int32_t"),
            ("entry Rule GameTableFunction fallback=0", "void result takes fallback=none"),
            ("entry Rule ClientMissileDoFunction fallback=host=D2GAME_Host", "an entry row has none"),
            ("entry Rule ClientMissileDoFunction sig=int32_t(Unit*) fallback=0", "unknown option 'sig="),
        ]
        for row, message in cases:
            with self.subTest(row=row):
                path = table("# a comment line\n" + OUT + row + "\n")
                try:
                    with self.assertRaises(gen.TableError) as caught:
                        gen.parse_table(path, RECORDS)
                finally:
                    os.unlink(path)
                self.assertIn(f"{path}:3:", str(caught.exception))
                self.assertIn(message, str(caught.exception))

    def test_a_malformed_row_stops_the_generator_with_the_row_named(self):
        cases = [
            # (row, what the message says): fields missing or not of their form.
            ("out", "an out row needs the host routine's name"),
            ("out D2GAME_Typed args=two sig=uint32_t(Unit*)", "args= 'two' is not a number"),
            ("out D2GAME_Typed load=ecx:a1 sig=uint32_t(Unit*)", "args= missing"),
            ("out D2GAME_Typed args=1 load=eax sig=uint32_t(Unit*)", "load item 'eax' is not REGISTER:aN"),
            ("out D2GAME_Typed args=1 stack=x1 sig=uint32_t(Unit*)", "stack constant 'x1' is not a number"),
            ("out D2GAME_Typed args=1 stack=a1 sig=uint32_t(Unit*) junk", "unknown field 'junk'"),
            ("out D2GAME_Typed eax +one sig=uint32_t(Unit*)", "regular row needs REGS +N"),
            ("in", "an in row needs its own function and its values"),
            ("in Hook", "an in row needs its own function and its values"),
            ("in Hook eax removes=x on sig=uint32_t(Unit*) fallback=0 @D2Game 100", "removes= 'x' is not a number"),
            ("in Hook eax on sig=uint32_t(Unit*) fallback=0 @D2Game zz", "site offset 'zz' is not a number"),
            ("in Hook eax on sig=uint32_t(Unit*) fallback=0 100", "unknown option '100'"),
            ("in Hook eax,s0 on sig=uint32_t(Unit*,int32_t) fallback=0 @D2Game 100", "bad value 's0'"),
            # A module the patch tables do not know: start-up could not place the site.
            ("in Hook eax on sig=uint32_t(Unit*) fallback=0 @D2Clinet 100", "unknown module 'D2Clinet'"),
            ("in Hook eax on sig=uint32_t(Unit*) fallback=0 @D2Game 100 @d2client 200", "unknown module 'd2client'"),
            ("redirect @D2Clinet 100 fill=5", "unknown module 'D2Clinet'"),
            ("redirect", "a redirect row needs @Module and one site"),
            ("redirect @D2Client", "a redirect row needs @Module and one site"),
            ("redirect @D2Client 100 fill=x", "fill= 'x' is not a number"),
            ("redirect @D2Client 100 fill=5 eax", "unknown field 'eax'"),
            ("redirect @D2Client 100 eax=ecx", "fill= missing"),
            ("hook Hook eax", "unknown convention 'eax'"),
            ("bridge Hook eax", "unknown row kind 'bridge'"),
            # A row of a name already given: the second is named, with the first.
            ("out D2GAME_Host  eax  +1  sig=uint32_t(uint32_t,uint32_t)", "duplicate out row D2GAME_Host (first at "),
        ]
        for row, message in cases:
            with self.subTest(row=row):
                path = table("# a comment line\n" + OUT + row + "\n")
                try:
                    with self.assertRaises(gen.TableError) as caught:
                        gen.parse_table(path, RECORDS)
                finally:
                    os.unlink(path)
                self.assertIn(f"{path}:3: {message}", str(caught.exception))

    def test_a_host_fallback_through_a_typed_outbound_row_is_refused(self):
        # The edge hands the host routine the words it was given.
        path = table("out D2GAME_Typed eax +1 sig=uint32_t(Unit*,uint32_t)\n"
                     "in Hook eax,s1 removes=1 on sig=uint32_t(uint32_t,uint32_t) fallback=host=D2GAME_Typed "
                     "@D2Game 100\n")
        try:
            with self.assertRaises(gen.TableError) as caught:
                gen.parse_table(path, RECORDS)
        finally:
            os.unlink(path)
        self.assertIn(f"{path}:2: fallback D2GAME_Typed is typed", str(caught.exception))

    def test_two_bridges_of_one_own_function_must_agree_on_its_types(self):
        path = table("in Hook/A eax on sig=uint32_t(Unit*) fallback=0 @D2Game 100\n"
                     "in Hook/B esi on sig=uint32_t(GameInstance*) fallback=0 @D2Game 200\n")
        try:
            with self.assertRaises(gen.TableError) as caught:
                gen.parse_table(path, RECORDS)
        finally:
            os.unlink(path)
        self.assertIn(f"{path}:2: signature differs from {path}:1", str(caught.exception))

    def test_a_hook_or_entry_of_an_inbound_rows_name_is_refused(self):
        # One own function, one edge: MrvnEdge_NAME is an inbound bridge's edge already.
        path = table("in Rule eax on sig=uint32_t(Unit*) fallback=0 @D2Game 100\n"
                     "hook Rule stdcall sig=uint32_t(Unit*) fallback=0\n")
        try:
            with self.assertRaises(gen.TableError) as caught:
                gen.parse_table(path, RECORDS)
        finally:
            os.unlink(path)
        self.assertIn(f"{path}:2: duplicate hook and entry row Rule (first at {path}:1)", str(caught.exception))

    def test_the_command_names_the_row_and_fails(self):
        path = table("in Hook eax on sig=uint32_t(Widget*) fallback=0 @D2Game 100\n")
        with tempfile.TemporaryDirectory() as out:
            run = subprocess.run([sys.executable, os.path.join(ROOT, "morvane/binding/gen_bridges.py"), path, "elf",
                                  out], capture_output=True, text=True)
        os.unlink(path)
        self.assertEqual(run.returncode, 1)
        self.assertIn(f"{path}:1: unknown type 'Widget*'", run.stderr)


class Output(unittest.TestCase):
    ROWS = (OUT +
            "out D2GAME_Typed eax +1 sig=Unit*(const GameInstance*,int32_t)\n"
            "out D2GAME_Quiet args=3 load=ecx:a2 stack=a1,7,a3 noresult sig=void(Unit*,const char*,uint32_t)\n" +
            "in Rule eax,s1 removes=1 on sig=int32_t(const Unit*,GameInstance*) fallback=-1 @D2Game 100\n"
            "in Name esi on sig=const char16_t*(uint16_t) fallback=\"\" @D2Client 200\n"
            "in Note edi on sig=void(Unit*) fallback=none @D2Game 300\n"
            "in Keep eax,s1 removes=1 on sig=uint32_t(uint32_t,uint32_t) fallback=a2 @D2Game 400\n"
            "in Host eax,s1 removes=1 on sig=uint32_t(Unit*,uint32_t) fallback=host=D2GAME_Host @D2Game 500\n"
            "in Must s1 removes=1 on sig=Unit*(bool) fallback=fatal @D2Game 600\n"
            "in Flag s1,s2,edi removes=2 on sig=uint32_t(void*,int32_t,const Unit*) fallback=host=D2GAME_Quest(a1,a2) "
            "@D2Game 650\n"
            "in Later eax sig=uint32_t(Unit*) fallback=0 @D2Game 700\n"
            "in Load eax,s1 removes=1 on sig=uint32_t(uint32_t,Unit**) fallback=own=LoadFailed @D2Game 800\n"
            "in Asleep eax sig=uint32_t(uint32_t) fallback=own=AsleepFailed @D2Game 900\n")

    def test_declarations_and_edges_follow_the_columns(self):
        outs, ins, _, _ = parse(self.ROWS)
        header = gen.gen_header(outs, ins, [])
        edges = gen.gen_edges_cpp(ins)
        for line in ["int32_t MRVN_STDCALL Rule(const mrvn::Unit*, mrvn::GameInstance*);",
                     "const char16_t* MRVN_STDCALL Name(uint16_t);",
                     "void MRVN_STDCALL Note(mrvn::Unit*);",
                     "mrvn::Unit* MRVN_STDCALL Must(bool);",
                     "uint32_t MRVN_STDCALL MrvnEdge_Rule(uint32_t, uint32_t) noexcept;",
                     "mrvn::Unit* MRVN_STDCALL MrvnOut_D2GAME_Typed(const mrvn::GameInstance*, int32_t);",
                     "void MRVN_STDCALL MrvnOut_D2GAME_Quiet(mrvn::Unit*, const char*, uint32_t);",
                     "uint32_t MRVN_STDCALL MrvnOut_D2GAME_Host(uint32_t, uint32_t);",
                     # The own failure path: in namespace mrvn, typed by the row, promising not to throw.
                     "namespace mrvn {\nuint32_t LoadFailed(uint32_t, mrvn::Unit**) noexcept;\n}  // namespace mrvn"]:
            self.assertIn(line, header)
        # A row that is not on has neither a declaration nor an edge.
        for name in ["Later", "Asleep"]:
            self.assertNotIn(name, header)
            self.assertNotIn(name, edges)
        for text in ["return ToWord(Rule(FromWord<const mrvn::Unit*>(v1), FromWord<mrvn::GameInstance*>(v2)));",
                     "return ToWord(static_cast<int32_t>(-1));",
                     'return ToWord(static_cast<const char16_t*>(u""));',
                     "Note(FromWord<mrvn::Unit*>(v1));\n        return 0;",
                     "return v2;",
                     "return MrvnOut_D2GAME_Host(v1, v2);",
                     "return ToWord(mrvn::LoadFailed(FromWord<uint32_t>(v1), FromWord<mrvn::Unit**>(v2)));",
                     # Only the picked values, typed as the row types them.
                     "return ToWord(static_cast<uint32_t>(::D2GAME_Quest(FromWord<void*>(v1), FromWord<int32_t>(v2))));",
                     'mrvn::edge::FatalHookFault("Must");',
                     'mrvn::edge::ReportHookFault("Rule", logged);']:
            self.assertIn(text, edges)
        # The bridge calls the edge, never the own function itself.
        asm = gen.gen_asm_cpp(gen.Target("pe"), outs, ins, [])
        self.assertIn("_MrvnEdge_Rule@8", asm)
        self.assertNotIn("_Rule@8", asm.replace("_MrvnEdge_Rule@8", ""))

    def test_hook_and_entry_edges_keep_the_hosts_convention_and_answer_the_fallback(self):
        _, _, _, edges = parse("hook Rule fastcall sig=int32_t(const Unit*,GameInstance*) fallback=-1\n"
                               "hook Note stdcall sig=void(Unit*) fallback=none\n"
                               "hook Text cdecl sig=const char16_t*(uint32_t) fallback=\"\"\n"
                               "hook Keep thiscall sig=uint32_t(void*,uint32_t) fallback=a2\n"
                               "hook Pass stdcall sig=int32_t(Unit*,int32_t) fallback=host=D2GAME_HostRoutine\n"
                               "hook Must stdcall sig=Unit*(bool) fallback=fatal\n"
                               "hook Flag stdcall sig=bool(Unit*) fallback=0\n"
                               "entry Move ClientMissileDoFunction fallback=7\n")
        header = gen.gen_host_edges_h(edges)
        code = gen.gen_host_edges_cpp(edges)
        for line in ["int32_t MRVN_FASTCALL Rule(const mrvn::Unit*, mrvn::GameInstance*);",
                     "void MRVN_STDCALL Note(mrvn::Unit*);",
                     "const char16_t* MRVN_CDECL Text(uint32_t);",
                     "uint32_t MRVN_THISCALL Keep(void*, uint32_t);",
                     "int32_t MRVN_FASTCALL Move(mrvn::Unit*);",   # the entry type's convention and types
                     "int32_t MRVN_FASTCALL MrvnEdge_Rule(const mrvn::Unit*, mrvn::GameInstance*) noexcept;",
                     "int32_t MRVN_FASTCALL MrvnEdge_Move(mrvn::Unit*) noexcept;",
                     # A narrow result reaches the host as the whole word it reads.
                     "bool MRVN_STDCALL Flag(mrvn::Unit*);",
                     "uint32_t MRVN_STDCALL MrvnEdge_Flag(mrvn::Unit*) noexcept;",
                     "inline constexpr int kHookEdgeCount = 7;",
                     "inline constexpr int kEntryEdgeCount = 1;"]:
            self.assertIn(line, header)
        # The own functions are declared in mrvn, the edges with C linkage.
        self.assertLess(header.index("namespace mrvn {"), header.index("Rule(const"))
        self.assertLess(header.index('extern "C" {'), header.index("MrvnEdge_Rule"))
        for text in ["return mrvn::Rule(v1, v2);",
                     "return static_cast<int32_t>(-1);",
                     "mrvn::Note(v1);\n    } catch (...) {",
                     'return u"";',
                     "return v2;",
                     "return ::D2GAME_HostRoutine(v1, v2);",
                     'mrvn::edge::FatalHookFault("Must");',
                     'mrvn::edge::ReportHookFault("Move", logged);',
                     "return static_cast<int32_t>(7);",
                     "return static_cast<uint32_t>(mrvn::Flag(v1));"]:
            self.assertIn(text, code)
        # Every edge catches: one catch per row.
        self.assertEqual(code.count("catch (...)"), len(edges))

    def test_an_outbound_rows_types_do_not_change_its_bridge(self):
        typed, _, _, _ = parse(self.ROWS)
        as_words = re.sub(r"sig=\S+\((.*?)\)", lambda m: "sig=uint32_t(" + ",".join(
            ["uint32_t"] * len(m.group(1).split(","))) + ")", self.ROWS.split("in ", 1)[0])
        words, _, _, _ = parse(as_words.replace("noresult sig=uint32_t", "noresult sig=void"))
        self.assertNotEqual([r["sig"] for r in typed[:3]], [r["sig"] for r in words])
        for fmt in ("elf", "pe"):
            for a, b in zip(typed, words):
                self.assertEqual(gen.outbound_asm(gen.Target(fmt), a), gen.outbound_asm(gen.Target(fmt), b))

    def test_the_real_table_gives_the_same_bytes_every_run(self):
        src = os.path.join(ROOT, "morvane/binding/Bridges.table")
        for fmt in ("elf", "pe"):
            with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
                for out in (a, b):
                    subprocess.run([sys.executable, os.path.join(ROOT, "morvane/binding/gen_bridges.py"), src, fmt,
                                    out], check=True)
                for d, _, files in os.walk(a):
                    for name in files:
                        p = os.path.join(d, name)
                        with open(p, "rb") as x, open(os.path.join(b, os.path.relpath(p, a)), "rb") as y:
                            self.assertEqual(x.read(), y.read(), f"{fmt}: {name}")


if __name__ == "__main__":
    unittest.main()
