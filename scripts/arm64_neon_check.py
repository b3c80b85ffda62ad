"""Checks that the converters' NEON code ran under qemu, not only that their tests passed.

On Arm the converters have no run-time choice of code: each wide kernel compiles to its 16-byte
NEON body alone, and a plain loop converts the tail. Passing tests therefore do not show that the
NEON body ran (a frame narrower than one vector takes the plain loop), so this runs the
converters' tests in the arm64 build under qemu with its translation log and finds, for every
function of the converters' objects whose code uses vector registers, at least one of those
instructions among the ones qemu executed. A test that links the converters statically runs them
from its own executable, the others from libkorrin32.

    arm64_neon_check.py BUILD-DIR EMULATOR [EMULATOR-ARGS...]
"""

import os
import re
import subprocess
import sys
import tempfile

OBJDUMP = "aarch64-linux-gnu-objdump"
NM = "aarch64-linux-gnu-nm"
# Operands such as v3.16b, v0.8h or v1.b[5]: an instruction on NEON registers.
VECTOR_OPERAND = re.compile(r"\bv\d+\.\d*[bhsd]\b")
FUNCTION = re.compile(r"^([0-9a-f]+) <(.+)>:$")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$")
EXECUTED = re.compile(r"^0x([0-9a-f]+):\s")


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def converter_symbols(objects_dir):
    names = set()
    for name in sorted(os.listdir(objects_dir)):
        if name.endswith(".o"):
            for line in run([NM, "--defined-only", os.path.join(objects_dir, name)]).splitlines():
                parts = line.split()
                if len(parts) == 3 and parts[1] in "tTWi":
                    names.add(parts[2])
    return names


def vector_instructions(library, names):
    """Offsets of the vector instructions of each named function in the library."""
    found = {}
    current = None
    for line in run([OBJDUMP, "-d", "--no-show-raw-insn", library]).splitlines():
        match = FUNCTION.match(line)
        if match:
            current = match.group(2) if match.group(2) in names else None
            continue
        match = INSTRUCTION.match(line)
        if current and match and VECTOR_OPERAND.search(match.group(3)):
            found.setdefault(current, set()).add(int(match.group(1), 16))
    return found


def library_base(log, library_name):
    """Where the dynamic loader mapped the library: its first mapping of the file at offset 0."""
    opened = re.compile(r'openat\(.*/' + re.escape(library_name) + r'",.*\) = (\d+)$')
    fd = None
    for line in log:
        match = opened.search(line)
        if match:
            fd = match.group(1)
            continue
        if fd is not None and "mmap(" in line and re.search(r"," + fd + r",0\) = 0x", line):
            return int(line.rsplit("= ", 1)[1], 16)
    raise SystemExit(f"qemu's log shows no mapping of {library_name}")


def executable_base(log):
    """Where qemu loaded the program itself; its first segment starts at address 0 (PIE)."""
    for line in log:
        if line.startswith("start_code"):
            return int(line.split()[1], 16)
    raise SystemExit("qemu's log shows no start of the program's code")


def executed_offsets(emulator, test, library_name):
    """The offsets that ran in the converters' binary: the test itself, or else the library."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".log") as log_file:
        # -strace tells where the library was mapped, page where the program was (only asked
        # for then: its lines split the strace of each mmap); in_asm lists every instruction qemu
        # translated, which is every instruction that ran (each at least once).
        logged = "in_asm,page" if library_name is None else "in_asm"
        subprocess.run(emulator + ["-d", logged, "-strace", "-D", log_file.name, test,
                                   "--gtest_brief=1"], check=True, stdout=subprocess.DEVNULL)
        log = log_file.read().splitlines()
    base = executable_base(log) if library_name is None else library_base(log, library_name)
    return {int(m.group(1), 16) - base for m in map(EXECUTED.match, log) if m}


def demangled(names):
    """The functions' names without their parameters, which templates make long."""
    return {name: text.replace("(anonymous namespace)::", "").split("(")[0] for name, text in
            zip(names, run(["c++filt"] + names).splitlines())}


def main():
    build, emulator = sys.argv[1], sys.argv[2:]
    library_name = "libkorrin32.so.2"
    library = os.path.join(build, "medialib", library_name)
    objects = os.path.join(build, "medialib", "CMakeFiles", "korrin32_objects.dir", "convert")
    tests_dir = os.path.join(build, "medialib", "convert")
    tests = [os.path.join(tests_dir, name) for name in sorted(os.listdir(tests_dir))
             if name.endswith("_tests") and os.access(os.path.join(tests_dir, name), os.X_OK)]

    symbols = converter_symbols(objects)
    # function -> its vector instructions, as (binary, offset): a test that links the converters
    # statically has its own copy of them beside the library's
    required = {}
    ran = {}
    for test in tests:
        in_test = vector_instructions(test, symbols)
        binary, code = (test, in_test) if in_test else (library, vector_instructions(library, symbols))
        executed = executed_offsets(emulator, test, None if binary == test else library_name)
        for symbol, offsets in code.items():
            required.setdefault(symbol, set()).update((binary, o) for o in offsets)
            ran.setdefault(symbol, set()).update((binary, o) for o in offsets & executed)
    if not required:
        raise SystemExit("no converter uses NEON registers: was it vectorised?")

    names = demangled(sorted(required))
    missing = []
    for symbol in sorted(required, key=names.get):
        print(f"  {len(ran[symbol]):4} of {len(required[symbol]):4} NEON instructions ran: "
              f"{names[symbol]}")
        if not ran[symbol]:
            missing.append(names[symbol])
    if missing:
        raise SystemExit("NEON code that no converter test ran: " + "; ".join(missing))
    print(f"NEON code ran in all {len(required)} converter functions that have it "
          f"({', '.join(os.path.basename(t) for t in tests)})")


if __name__ == "__main__":
    main()
