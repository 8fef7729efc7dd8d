#!/usr/bin/env python3
"""The generator writes no frame where a row needs none: run every row's
bound path, and rows made up to reach each ordering of the moves, on the
model of morvane/binding/bridge_paths.py."""
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "morvane", "binding"))
import bridge_paths as bp  # noqa: E402

GEN = bp.load_generator()
OUTS, INS, _, _ = GEN.parse_table(os.path.join(ROOT, "morvane", "binding", "Bridges.table"))
ABOVE_STACK = "the caller's word above"


def inbound_value(kind, v):
    return f"s{v}" if kind == "stack" else f"s{v // 4 + 1}" if kind == "deep" else f"caller {v}"


def words_in_place(row):
    """How many words of the own function's frame already hold their value
    at entry (the frame ends where the words the host's call removes end)."""
    n = len(row["values"])
    first = row["removes"] - n          # the frame's return address, in words from the entry esp
    kept = 1 if first == 0 else 0
    for i, (kind, v) in enumerate(row["values"], 1):
        kept += kind == "stack" and v == first + i
    return kept


def after_call_steps(row):
    return any(row[k] for k in ("keep", "flags", "copy", "result", "zero_ebx", "return_past"))


def run_inbound_checked(test, row, fmt="elf"):
    """Runs the row and checks what the own function and the host get."""
    run = bp.run_inbound(GEN, row, fmt)
    regs = {r: f"caller {r}" for r in bp.REGS}
    for reg, op, k in row["pre"]:
        regs[reg] = ("sum", regs[reg], f"s{k}") if op == "add" else f"s{k}"
    want = [regs[v] if kind == "reg" else inbound_value(kind, v) for kind, v in row["values"]]
    test.assertEqual(run.callee_frame[1:1 + len(want)], want, "the own function's values")
    for reg, _, _ in row["pre"]:
        test.assertEqual(run.callee_regs[reg], regs[reg], f"{reg} after the row's steps")
    if row["return_past"]:
        test.assertEqual(run.returned_to, "s1", "past the host's routine")
    else:
        test.assertEqual(run.returned_to, bp.CALLER_RETURN)
        test.assertEqual(run.regs["esp"], bp.ENTRY_ESP + 4 + 4 * row["removes"], "words removed")
    return run


class EveryRow(unittest.TestCase):
    def test_inbound_rows_without_steps_after_the_call_jump_and_write_only_what_moves(self):
        for row in INS:
            for fmt in ("elf", "pe"):
                with self.subTest(row=row["name"], fmt=fmt):
                    run = run_inbound_checked(self, row, fmt)
                    if after_call_steps(row):
                        self.assertEqual(run.calls, 1)
                        continue
                    self.assertEqual((run.calls, run.transfers), (0, 1), "a jump to the own function, no frame")
                    self.assertEqual(run.writes, len(row["values"]) + 1 - words_in_place(row))

    def test_outbound_rows_frame_only_what_they_give_back(self):
        for row in OUTS:
            with self.subTest(row=row["name"]):
                run = bp.run_outbound(GEN, row)
                for reg, a in row["loads"]:
                    self.assertEqual(run.callee_regs[reg], f"a{a}", reg)
                self.assertEqual(run.regs["esp"], bp.ENTRY_ESP + 4 + 4 * row["args"])
                self.assertEqual(run.returned_to, bp.CALLER_RETURN)
                k = row["args"] - len(row["stack"])
                last_in_order = row["stack"] == [("arg", k + 1 + i) for i in range(len(row["stack"]))]
                loaded = {r for r, _ in row["loads"]}
                if not row["saved"] and last_in_order:
                    self.assertEqual((run.calls, run.transfers), (0, 1), "a jump to the host routine")
                    self.assertEqual(run.writes, 1 if k else 0, "the return address, put back")
                    continue
                # A register for the slot: one of eax, ecx, edx the row does
                # not load, or one it saves anyway and does not load.
                free = [r for r in ("eax", "ecx", "edx") if r not in loaded]
                self.assertEqual(run.calls, 1)
                for r in row["saved"]:
                    self.assertEqual(run.regs[r], f"caller {r}", f"{r} given back")
                spare = free + [r for r in row["saved"] if r not in loaded]
                self.assertEqual(run.writes, len(row["saved"]) + len(row["stack"]) + 1
                                 + (0 if spare else 1), "saves, stack values, the call's return address, the slot")


# Rows made up to reach every way the frameless form orders its moves.
MADE_UP = [
    # (values and options, what the own function gets, frameless)
    ("s2,s1 removes=2", ["s2", "s1"], True),                                  # a swap: one word held
    ("s3,s1,s2 removes=3", ["s3", "s1", "s2"], True),                         # a rotation
    ("eax,ecx,edx,s2,s1 removes=2", ["caller eax", "caller ecx", "caller edx", "s2", "s1"], True),
    ("s1,s2,s3,edi removes=3", ["s1", "s2", "s3", "caller edi"], True),       # every word one lower
    ("ebp,s1 removes=3", ["caller ebp", "s1"], True),                         # the frame starts higher
    ("eax,s1,s2,s3,s4 removes=7", ["caller eax", "s1", "s2", "s3", "s4"], True),
    ("s2,s3", ["s2", "s3"], True),                                             # nothing removed
    ("[esp+0x20],ecx removes=1", ["s9", "caller ecx"], True),
    ("eax,ecx,s2,s1 removes=2 pre=edx=s3", ["caller eax", "caller ecx", "s2", "s1"], True),
    ("s1,s2,s3 removes=3", ["s1", "s2", "s3"], True),                         # all in place: only the jump
    # No register left for a word that must move: the frame.
    ("eax,ecx,edx,s1 removes=4", ["caller eax", "caller ecx", "caller edx", "s1"], False),
]


# Outbound rows made up to reach each form: (layout, frameless).
MADE_UP_OUT = [
    ("eax +2", True),                                  # a free register for the return address
    ("eax,ecx +1", True),                              # none: it moves into a1's word through ecx
    ("ecx,eax +1", True),
    ("eax,ecx,edx +0", True),                          # the slot tested in memory
    ("eax,ecx,edx +2", True),
    ("args=3 load=edx:a3,eax:a1 stack=a2,a3", True),   # an argument both loaded and on the stack
    ("args=3 load=ecx:a2 stack=a3", True),             # a1 dropped unread
    ("args=2 load=eax:a1,ecx:a1 stack=a2", False),     # one argument in two registers: the frame
    ("args=2 load=ebx:a1 stack=a2", False),            # ebx is given back: the frame
    ("args=3 load=eax:a1,ecx:a2,edx:a3 stack= restore=ebx", False),   # the slot in ebx once it is saved
]


class MadeUpOutboundRows(unittest.TestCase):
    def test_each_form_loads_the_registers_and_leaves_the_host_its_stack(self):
        for layout, frameless in MADE_UP_OUT:
            with self.subTest(row=layout):
                toks = ["out", "D2GAME_Made"] + layout.split()
                nargs = int(layout.split()[0][5:]) if layout.startswith("args=") else \
                    len(layout.split()[0].split(",")) + int(layout.split()[1][1:])
                row = GEN.parse_out(toks + ["sig=uint32_t(" + ",".join(["uint32_t"] * nargs) + ")"], "made up",
                                    GEN.record_names())
                run = bp.run_outbound(GEN, row)
                for reg, a in row["loads"]:
                    self.assertEqual(run.callee_regs[reg], f"a{a}", reg)
                host_stack = [f"a{v}" for _, v in row["stack"]]
                self.assertEqual(run.callee_frame[1:1 + len(host_stack)], host_stack, "the host's stack values")
                self.assertEqual(run.regs["esp"], bp.ENTRY_ESP + 4 + 4 * nargs, "every argument removed")
                self.assertEqual(run.returned_to, bp.CALLER_RETURN)
                self.assertEqual(run.calls == 0, frameless)
                for r in ("ebx", "esi", "edi", "ebp"):
                    self.assertEqual(run.regs[r], f"caller {r}", r)


class MadeUpRows(unittest.TestCase):
    def test_each_ordering_hands_over_the_values_and_removes_the_host_words(self):
        for spec, want, frameless in MADE_UP:
            with self.subTest(row=spec):
                words = len(spec.split()[0].split(","))
                sig = "sig=uint32_t(" + ",".join(["uint32_t"] * words) + ")"
                row = GEN.parse_in(["in", "Made"] + spec.split() + [sig, "@D2Game", "1000"], "made up",
                                   GEN.record_names())
                run = run_inbound_checked(self, row)
                self.assertEqual(run.callee_frame[1:1 + len(want)], want)
                self.assertEqual(run.calls == 0, frameless)
                if frameless:
                    self.assertEqual(run.writes, len(want) + 1 - words_in_place(row))
                # Nothing above the words the host's call removes was written.
                for k in range(row["removes"] + 1, row["removes"] + 4):
                    self.assertEqual(run.memory[bp.ENTRY_ESP + 4 * k], f"s{k}")

    def test_the_model_catches_a_word_overwritten_before_it_is_read(self):
        # The swap written naively: the first move destroys the second's source.
        lines = ["movl 8(%esp), %ecx", "movl %ecx, 4(%esp)", "movl 4(%esp), %ecx", "movl %ecx, 8(%esp)",
                 "jmp Own"]
        regs, memory = bp.entry_state(["s1", "s2", "s3"])
        run = bp.run_path(lines, memory, regs, "Own", 2, 0)
        self.assertNotEqual(run.callee_frame[1:3], ["s2", "s1"])

    def test_the_model_refuses_a_write_under_esp(self):
        regs, memory = bp.entry_state(["s1"])
        with self.assertRaises(bp.PathError):
            bp.run_path(["movl %eax, -4(%esp)", "jmp Own"], memory, regs, "Own", 0, 0)


if __name__ == "__main__":
    unittest.main()
