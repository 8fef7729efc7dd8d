#!/usr/bin/env python3
"""Runs a generated bridge's bound path (its slot bound, for an outbound
bridge) on a model of the registers and the stack, and counts what it
executes: instructions, control transfers (call, ret, jmp) and stack words
written. Used by the generator's test and for the bridge figures of
docs/performance.md.

Usage: bridge_paths.py [--generator PATH] [ROW ...]
  prints, for each named row (default: the benchmark program's), the bound
  path of its bridge as the DLL carries it: instructions, transfers, writes;
  then how many rows of each kind call inside their bridge and how many jump.
"""
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REGS = ["eax", "ecx", "edx", "ebx", "esi", "edi", "ebp"]
TRANSFERS = {"call", "ret", "jmp"}
CALLER_RETURN = "caller's return"
ENTRY_ESP = 0x10000


def load_generator(path=None):
    path = path or os.path.join(HERE, "gen_bridges.py")
    spec = importlib.util.spec_from_file_location("gen_bridges_under_test", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class PathError(Exception):
    pass


class Run:
    """The outcome of one bound path: what the callee found and what the
    caller got back."""

    def __init__(self):
        self.instructions = self.transfers = self.writes = self.calls = 0
        self.callee_regs = None      # registers at the callee's entry
        self.callee_frame = None     # words from the callee's esp up: its return address first
        self.regs = None             # registers back at the caller, esp included
        self.memory = None
        self.returned_to = None      # where the bridge's own ret went


def run_path(lines, memory, regs, callee, callee_removes, result, symbols=None):
    """Executes `lines` (one bridge, from its first instruction) with the
    given registers (esp included) and memory (address -> word). `callee`
    names the symbol or the slot that reaches the host routine or own
    function; that routine, modelled, records what it finds, sets eax to
    `result`, changes ecx and edx, and returns removing `callee_removes`
    words. The path ends when control is back at the caller's return
    address. A word written under esp or a read of an unknown word fails."""
    symbols = dict(symbols or {})
    memory, regs = dict(memory), dict(regs)
    code = [l.strip() for l in lines if l.strip() and not l.strip().startswith(".")]
    # A label and an instruction on one line ("1:  movl ...") become two.
    code = [p for l in code for p in re.fullmatch(r"(\w+:)\s*(.*)", l).groups() if p] \
        if any(re.match(r"\w+:\s+\S", l) for l in code) else code
    labels = {}
    for i, l in enumerate(code):
        if re.fullmatch(r"\w+:", l):
            labels.setdefault(l[:-1], []).append(i)
    run = Run()
    zero = None

    def value(op):
        if op.startswith("%"):
            return regs[op[1:]]
        if op.startswith("$"):
            return int(op[1:], 0) if re.fullmatch(r"\$-?\d+|\$0x[0-9a-fA-F]+", op) else symbols[op[1:]]
        return read(address(op))

    def address(op):
        m = re.fullmatch(r"(-?\d*)\(%esp\)", op)
        if m:
            return regs["esp"] + int(m.group(1) or 0)
        if op in symbols:
            return symbols[op]
        raise PathError(f"operand {op}")

    def read(a):
        if a not in memory:
            raise PathError(f"read of an unknown word at {a - ENTRY_ESP:+}")
        return memory[a]

    def write(a, v):
        if a < regs["esp"]:
            raise PathError(f"write under esp at {a - ENTRY_ESP:+}")
        memory[a] = v
        run.writes += 1

    def push(v):
        regs["esp"] -= 4
        write(regs["esp"], v)

    def pop():
        v = read(regs["esp"])
        regs["esp"] += 4
        return v

    def enter_callee(ret_to):
        # The callee: records its entry, returns to ret_to.
        run.callee_regs = dict(regs)
        run.callee_frame = [memory.get(regs["esp"] + 4 * i) for i in range(16)]
        regs["eax"] = result
        regs["ecx"], regs["edx"] = "changed by the callee", "changed by the callee"
        if pop() != ret_to:
            raise PathError("the callee returns elsewhere")
        regs["esp"] += 4 * callee_removes

    pc, steps = 0, 0
    while True:
        steps += 1
        if steps > 10000 or pc >= len(code):
            raise PathError("the path does not end")
        line = code[pc]
        pc += 1
        if line.endswith(":"):
            continue
        op, _, rest = line.partition(" ")
        args = [a.strip() for a in re.split(r",(?![^(]*\))", rest)] if rest else []
        run.instructions += 1
        if op in TRANSFERS:
            run.transfers += 1
        if op == "pushl":
            push(value(args[0]))
        elif op == "popl":
            regs[args[0][1:]] = pop()
        elif op == "movl":
            v = value(args[0])
            if args[1].startswith("%"):
                regs[args[1][1:]] = v
            else:
                write(address(args[1]), v)
        elif op == "leal" and args[1] == "%esp":
            regs["esp"] = address(args[0])
        elif op in ("addl", "xorl"):
            a, b = value(args[0]), regs[args[1][1:]]
            regs[args[1][1:]] = ("sum", b, a) if op == "addl" else 0
        elif op == "testl":
            v = value(args[0])
            zero = v == 0
        elif op == "cmpl" and args[0] == "$0":
            zero = value(args[1]) == 0
        elif op in ("je", "jnz"):
            if zero is None:
                raise PathError(f"{op} before a test")
            if zero == (op == "je"):
                label = args[0][:-1]
                pc = next(i for i in labels[label] if i >= pc) if args[0].endswith("f") else \
                    max(i for i in labels[label] if i < pc)
        elif op in ("call", "jmp"):
            target = args[0]
            to = value(target[1:]) if target.startswith("*") else target
            if to == "0b":
                raise PathError("the path starts again (slot not bound?)")
            if to != callee:
                raise PathError(f"{op} to {to}, not to the callee")
            if op == "call":
                run.calls += 1
                marker = f"return into the bridge at {pc}"
                push(marker)
                enter_callee(marker)
            else:
                enter_callee(CALLER_RETURN)
                run.returned_to = CALLER_RETURN
                break
        elif op == "ret":
            run.returned_to = pop()
            if args:
                regs["esp"] += int(args[0][1:])
            break
        else:
            raise PathError(f"instruction {line!r} not modelled")
        if op in ("addl", "xorl"):
            zero = None
    run.regs, run.memory = regs, memory
    return run


def entry_state(stack_words):
    """Registers named after themselves, the caller's return address at esp
    and `stack_words` words above it."""
    regs = {r: f"caller {r}" for r in REGS}
    regs["esp"] = ENTRY_ESP
    memory = {ENTRY_ESP: CALLER_RETURN}
    for i, w in enumerate(stack_words, 1):
        memory[ENTRY_ESP + 4 * i] = w
    return regs, memory


def run_outbound(gen, row, fmt="elf", result="host result"):
    t = gen.Target(fmt)
    slot = "mrvn_acc_" + row["name"]
    args = [f"a{i}" for i in range(1, row["args"] + 1)]
    regs, memory = entry_state(args)
    memory[0x100] = "host routine"
    return run_path(gen.outbound_asm(t, row), memory, regs, "host routine", len(row["stack"]), result,
                    {slot: 0x100})


def inbound_stack_words(row):
    words = max([row["removes"] + 4] + [v + 1 for k, v in row["values"] if k == "stack"]
                + [(v + 4) // 4 + 1 for k, v in row["values"] if k == "deep"]
                + [k + 1 for _, _, k in row["pre"]])
    return [f"s{k}" for k in range(1, words + 1)]


def run_inbound(gen, row, fmt="elf", result="own result"):
    """The bridge the DLL carries: a direct call of (or jump to) the own function."""
    t = gen.Target(fmt)
    own = t.std(row["own"], len(row["values"]))
    regs, memory = entry_state(inbound_stack_words(row))
    return run_path(gen.inbound_asm(t, row, "bridge", own), memory, regs, own, len(row["values"]), result)


BENCH_OUT = ["D2CLIENT_GetUiState", "D2CLIENT_FreeMenuPage", "D2GAME_Off39B40", "D2COMMON_ScaleValue",
             "D2CLIENT_ActivateOptionsMenuEntry", "D2GAME_Off78610", "D2GAME_MonsterUseSkill"]
BENCH_IN = ["ApplyTimedState", "ApplyDamageHook", "ApplyDamageReduction", "CompareWith253",
            "AdjustValueForMapLevels", "AllocateItemData"]


def main(argv):
    generator = None
    if len(argv) > 2 and argv[1] == "--generator":
        generator, argv = argv[2], argv[:1] + argv[3:]
    gen = load_generator(generator)
    outs, ins, _, _ = gen.parse_table(os.path.join(HERE, "Bridges.table"))
    names = argv[1:] or BENCH_OUT + BENCH_IN
    by_name = {("out", r["name"]): r for r in outs} | {("in", r["name"]): r for r in ins}
    print(f"{'row':40} {'kind':8} {'instructions':>12} {'transfers':>9} {'writes':>6}  frame")
    for name in names:
        kind = "out" if ("out", name) in by_name else "in"
        row = by_name.get((kind, name))
        if row is None:
            print(f"no row {name}", file=sys.stderr)
            return 2
        run = run_outbound(gen, row) if kind == "out" else run_inbound(gen, row)
        print(f"{name:40} {kind:8} {run.instructions:12} {run.transfers:9} {run.writes:6}  "
              f"{'call inside' if run.calls else 'none'}")
    for kind, rows, runner in (("outbound", outs, run_outbound), ("inbound", ins, run_inbound)):
        runs = [runner(gen, r) for r in rows]
        framed = [r for r in runs if r.calls]
        print(f"{kind}: {len(rows)} rows, {len(rows) - len(framed)} without a frame, {len(framed)} calling inside; "
              f"instructions {min(r.instructions for r in runs)} to {max(r.instructions for r in runs)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
