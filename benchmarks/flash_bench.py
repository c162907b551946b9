#!/usr/bin/env python3
"""Runs patch64 on emulated stations and compares the modelled device time of each scenario
with its physical floor. Started by benchmarks/run.sh, which builds first.

The emulator models time exactly (see diaglib/sim/device/transfer_stats.h and the part
models), so every figure but the CPU time is the same on every machine and every run. The
library writes its figures to $KVL_SIM_STATS when a run ends; a scenario of several runs adds
them up.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

# The emulator's cost model (keep in step with diaglib/sim).
ROUND_TRIP_S = 250e-6  # one register transfer through the driver
BYTE_S = 25e-9  # one byte of a transfer on the high-speed bus
LARGEST_TRANSFER = 4096  # bytes in one register transfer
SPI_BYTE_S = 400e-9  # one byte at the 20 MHz SPI clock
PAGE_PROGRAM_S = 0.7e-3
CHIP_ERASE_S_PER_2MB = 5.0
EFUSE_BIT_S = 10e-6
EEPROM_WORD_S = 5e-3  # one EEPROM word write cycle
# Reading the EEPROM or the eFuse: one command per unit (an EEPROM word, a byte-access eFuse
# word, a DWORD), whose data one transfer returns after one status read that still shows the
# command busy: the command write, that poll and the data read, with their bytes.
READ_UNITS = {"eeprom": (2, 4 + 4 + 4), "efuse-word": (2, 4 + 4 + 4),
              "efuse-dword": (4, 2 + 6 + 6)}
# A DWORD eFuse read in the first 1 KB block returns it together with its backup in the second.
EFUSE_DWORD_BLOCK = 1024

PAGE = 256
HEADER = 4096

# Flash parts by size, and the chip: one with the hardware command buffers.
PARTS = {512 * 1024: "W25Q40BV", 1 << 20: "W25Q80BV", 2 << 20: "W25Q16CV/W25Q16JV",
         4 << 20: "W25Q32BV"}
FLASH_CHIP = "KVL3330vC"
MODES = [("default", []), ("/swwf", ["/swwf"]), ("/legacywf", ["/legacywf"])]


class Bench:
    def __init__(self, build, out):
        self.patch64 = os.path.join(build, "bin", "patch64")
        self.kvsim = os.path.join(build, "bin", "kvsim")
        self.out = out
        self.root = tempfile.mkdtemp(prefix="kvbench-")

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def station(self, name, specs):
        """A fresh station folder <root>/<name>/x64 with a station of `specs` (None: the
        library's default station, made by the first run)."""
        top = os.path.join(self.root, name)
        work = os.path.join(top, "x64")
        shutil.rmtree(top, ignore_errors=True)
        os.makedirs(work)
        with open(os.path.join(top, "KvPGtoolUI.cfg"), "w") as f:
            f.write("GUI_MODE=0\n")
        if specs is not None:
            args = [self.kvsim, "init", "sim"]
            for spec in specs:
                args += ["--adapter", spec]
            subprocess.run(args, cwd=work, check=True, stdout=subprocess.DEVNULL)
        return work

    def run(self, work, args, stats):
        """Runs patch64; returns (exit code, CPU seconds of the process)."""
        env = dict(os.environ, KVL_SIM_STATS=stats, NO_COLOR="1")
        env.pop("KVL_SIM", None)
        with open(os.path.join(work, "console.txt"), "ab") as console:
            proc = subprocess.Popen([self.patch64] + args, cwd=work, env=env, stdout=console,
                                    stderr=subprocess.STDOUT)
            _, status, usage = os.wait4(proc.pid, 0)
        code = os.waitstatus_to_exitcode(status)
        return code, usage.ru_utime + usage.ru_stime


def read_stats(path):
    """Per adapter the summed figures, and the station wall time summed over the runs."""
    adapters = {}
    wall_ns = 0
    exact = True
    if not os.path.exists(path):
        return adapters, wall_ns, exact
    with open(path) as f:
        for line in f:
            fields = dict(p.split("=", 1) for p in line.split() if "=" in p)
            if line.startswith("adapter="):
                a = adapters.setdefault(int(fields["adapter"]), {})
                for k, v in fields.items():
                    if k != "adapter":
                        a[k] = a.get(k, 0) + int(v)
            elif line.startswith("station"):
                wall_ns += int(fields["wall_ns"])
                exact = exact and fields.get("exact", "1") == "1"
    return adapters, wall_ns, exact


def transfers_floor(bytes_out, bytes_in):
    """The fewest transfers that move the data, at the modelled cost."""
    count = -(-bytes_out // LARGEST_TRANSFER) + -(-bytes_in // LARGEST_TRANSFER)
    return count * ROUND_TRIP_S + (bytes_out + bytes_in) * BYTE_S


def flash_image(size):
    """The image a file of `size` - 4 KB random bytes gives: its 4 KB header, then the file."""
    rnd = random.Random(size)
    iso = bytes(rnd.getrandbits(8) for _ in range(size - HEADER))
    header = bytearray(b"\xff" * HEADER)
    header[0:4] = iso[32848:32852]
    header[4:8] = iso[32934:32938]
    return iso, bytes(header) + iso


def flash_floor(image, capacity, verify):
    """Chip erase of the part, the image's pages that hold data programmed, the bytes shifted at
    the SPI clock, the read-back of the image (and with `verify` the whole part read once
    more), and the fewest transfers for all of it. Returns (floor, the part's busy time)."""
    pages = sum(1 for p in range(0, len(image), PAGE) if image[p:p + PAGE] != b"\xff" * PAGE)
    busy = CHIP_ERASE_S_PER_2MB * capacity / (2 << 20) + pages * PAGE_PROGRAM_S
    program_bytes = pages * (4 + PAGE)
    read_bytes = len(image) + (capacity if verify else 0)
    spi = (program_bytes + read_bytes) * SPI_BYTE_S
    return busy + spi + transfers_floor(pages * PAGE, read_bytes), busy


class Row:
    """`floor` is (the floor, the parts' busy time in it) or, for a content flow, (its writes,
    the parts' busy time, reading the content in use once)."""

    def __init__(self, name, code, stats, cpu, floor, note=""):
        self.content_read = floor[2] if len(floor) > 2 else None
        floor, self.busy = floor[0], floor[1]
        self.name = name
        self.code = code
        adapters, self.wall_ns, exact = stats
        first = adapters.get(0, {})
        self.transfers = first.get("transfers", 0)
        self.device_s = first.get("device_ns", 0) / 1e9
        self.slowest_s = max((a.get("device_ns", 0) for a in adapters.values()), default=0) / 1e9
        self.wall_s = self.wall_ns / 1e9
        self.cpu = cpu
        self.writes_floor = floor
        self.floor = floor + (self.content_read or 0)
        self.adapters = len(adapters)
        self.note = note if exact else (note + " (shared bus: lower bound)").strip()

    def cells(self):
        if self.code != 0:
            return [self.name, "-", "-", "-", "-", "-", "-", "-", "%.2f" % self.cpu,
                    "FAILED (exit code %d)" % self.code]
        ratio = self.wall_s / self.floor if self.floor else 0
        parts = ["%.3f" % self.writes_floor, "%.3f" % self.content_read] \
            if self.content_read is not None else ["-", "-"]
        return [self.name, str(self.transfers), "%.2f" % self.wall_s, "%.2f" % self.floor] + \
            parts + ["%.2f" % ratio, "%.1f%%" % (100 * self.busy / max(self.wall_s, 1e-9)),
                     "%.2f" % self.cpu, self.note]


HEAD = ["Scenario", "Transfers (adapter 0)", "Modelled time (s)", "Physical floor (s)",
        "Floor: writes (s)", "Floor: read content once (s)", "Ratio", "Parts busy", "CPU (s)",
        "Note"]


def print_table(rows, stream):
    stream.write("| " + " | ".join(HEAD) + " |\n")
    stream.write("|" + "|".join("---" for _ in HEAD) + "|\n")
    for row in rows:
        stream.write("| " + " | ".join(row.cells()) + " |\n")
    stream.flush()


FLASH_RUNS = {}


def flash_scenario(bench, mode_name, mode_args, size, verify):
    key = (mode_name, size, verify)
    if key not in FLASH_RUNS:
        FLASH_RUNS[key] = run_flash_scenario(bench, mode_name, mode_args, size, verify)
    return FLASH_RUNS[key]


def run_flash_scenario(bench, mode_name, mode_args, size, verify):
    capacity = size
    name = "flash-%s-%d" % (mode_name.strip("/"), size)
    work = bench.station(name, ["chip=%s,flash=%s" % (FLASH_CHIP, PARTS[capacity])])
    iso, image = flash_image(size)
    with open(os.path.join(work, "img.iso"), "wb") as f:
        f.write(iso)
    stats = os.path.join(work, "stats.txt")
    code, cpu = bench.run(work, ["/flash", "/wr", "img", "/#", "0"] + mode_args, stats)
    if code == 0 and verify:
        code, more = bench.run(work, ["/flash", "/verify", "img", "/#", "0"] + mode_args, stats)
        cpu += more
    label = "flash /wr%s %s MB, %s" % (" + /verify" if verify else "", fmt_mb(size), mode_name)
    return Row(label, code, read_stats(stats), cpu, flash_floor(image, capacity, verify))


def fmt_mb(size):
    return ("%g" % (size / (1 << 20)))


def parallel_scenario(bench, adapters, size):
    specs = ["chip=%s,flash=%s,hub=%d,port=%d" % (FLASH_CHIP, PARTS[size], 1 + i // 4, 1 + i % 4)
             for i in range(adapters)]
    work = bench.station("all-%d" % adapters, specs)
    iso, image = flash_image(size)
    with open(os.path.join(work, "img.iso"), "wb") as f:
        f.write(iso)
    stats = os.path.join(work, "stats.txt")
    code, cpu = bench.run(work, ["/flash", "/wr", "img", "/all"], stats)
    row = Row("flash /wr %s MB /all, %d adapter%s" % (fmt_mb(size), adapters,
                                                      "s" if adapters > 1 else ""),
              code, read_stats(stats), cpu, flash_floor(image, size, False))
    row.note = "slowest adapter alone %.2f s" % row.slowest_s
    return row


def not_available(name, why):
    row = Row(name, 0, ({}, 0, True), 0.0, (0.0, 0.0))
    row.cells = lambda: [name] + ["-"] * (len(HEAD) - 2) + [why]
    return row


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--quick", action="store_true")
    options = parser.parse_args()
    os.makedirs(options.out, exist_ok=True)
    bench = Bench(options.build, options.out)
    rows = []
    try:
        rows += other_scenarios(bench, options.quick)
        for mode_name, mode_args in MODES:
            for size in (1 << 20, 4 << 20):
                if mode_name == "/legacywf" and size > (1 << 20) and options.quick:
                    continue
                rows.append(flash_scenario(bench, mode_name, mode_args, size, True))
                print_progress(rows[-1])
        one = None
        for count in (1, 4) if options.quick else (1, 4, 16):
            row = parallel_scenario(bench, count, 4 << 20)
            if one is None:
                one = row.wall_s
            elif row.code == 0 and one:
                row.note += "; %.3f x one adapter" % (row.wall_s / one)
            rows.append(row)
            print_progress(rows[-1])
        plot_rows = plot_series(bench, options)
    finally:
        bench.close()
    print()
    print_table(rows, sys.stdout)
    with open(os.path.join(options.out, "table.md"), "w") as f:
        print_table(rows, f)
    draw_plot(options.out, plot_rows)
    update_note(options.out)
    return 0 if all(r.code == 0 for r in rows) else 1


def update_note(out):
    """Puts the table into docs/PERFORMANCE.md between its table markers."""
    note = os.path.join(os.path.dirname(out), "PERFORMANCE.md")
    begin, end = "<!-- table begin -->\n", "<!-- table end -->\n"
    if not os.path.exists(note):
        return
    with open(note) as f:
        text = f.read()
    if begin not in text or end not in text:
        return
    with open(os.path.join(out, "table.md")) as f:
        table = f.read()
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    with open(note, "w") as f:
        f.write(head + begin + table + end + tail)


def print_progress(row):
    sys.stderr.write("  %s: %s\n" % (row.name, " | ".join(row.cells()[1:])))


def efuse_floor(before, after, word_bytes):
    """Each burnt bit's 10 us, and for each word with burnt bits its program request and the
    read-back of the word (request and answer): three transfers of a few bytes."""
    bits = words = 0
    for w in range(0, min(len(before), len(after)), word_bytes):
        burnt = sum(bin(b & ~a & 0xFF).count("1")
                    for b, a in zip(before[w:w + word_bytes], after[w:w + word_bytes]))
        bits += burnt
        words += 1 if burnt else 0
    busy = bits * EFUSE_BIT_S
    return busy + words * 3 * (ROUND_TRIP_S + 4 * BYTE_S), busy, bits


def content_read_floor(before, medium):
    """Reading the content in use once, as a tool must before it adds to it: each unit that
    held data before the run and the blank unit that ends each stretch of them (for an empty
    medium its first unit), each in one read command: READ_UNITS. Returns (seconds, units)."""
    unit, transfer_bytes = READ_UNITS[medium]
    if medium == "efuse-dword" and len(before) == 2 * EFUSE_DWORD_BLOCK:
        first = before[:EFUSE_DWORD_BLOCK]
        before = bytes(a & b for a, b in zip(first, before[EFUSE_DWORD_BLOCK:]))
    blank = b"\xff" * unit
    held = [before[u:u + unit] != blank for u in range(0, len(before), unit)]
    units = sum(1 for i, h in enumerate(held) if h or i == 0 or held[i - 1])
    return units * (3 * ROUND_TRIP_S + transfer_bytes * BYTE_S), units


def efuse_medium(word_bytes):
    return "efuse-word" if word_bytes == 2 else "efuse-dword"


# The built-in job's command vector; the 16-adapter row runs it with /all instead of /# 0.
BUILTIN_ARGS = ["/efuse", "/log", "/nchkct", "/nchkver", "/cfgnchg", "/nchkac", "/sptool",
                "/du2sphy", "/u2undev"]
BUILTIN_CHIP = "KVL3330vA"


def builtin_row(bench, name, work, args):
    """Runs the built-in job's `args` in `work`; the floor is adapter 0's."""
    stats = os.path.join(work, "stats.txt")
    efuse = os.path.join(work, "sim", "adapters", "0", "efuse.bin")
    with open(efuse, "rb") as f:
        before = f.read()
    code, cpu = bench.run(work, args, stats)
    with open(os.path.join(work, "console.txt"), errors="replace") as f:
        console = f.read()
    if code != 0 and "not built yet" in console:
        return not_available(name, "not available yet (the eFuse flow is not built)")
    with open(efuse, "rb") as f:
        after = f.read()
    floor, busy, bits = efuse_floor(before, after, 2)
    read, _ = content_read_floor(before, "efuse-word")
    return Row(name, code, read_stats(stats), cpu, (floor, busy, read), "%d bits burnt" % bits)


def builtin_job(bench):
    """patch64 without arguments on the station the library makes by itself."""
    name = "built-in job (eFuse, 2 U2 patches)"
    work = bench.station("builtin", None)
    code, _ = bench.run(work, ["/s"], os.path.join(work, "listing.txt"))
    if not os.path.exists(os.path.join(work, "sim", "adapters", "0", "efuse.bin")):
        return not_available(name, "no default station (exit code %d)" % code)
    return builtin_row(bench, name, work, [])


def builtin_all(bench, adapters):
    """The built-in job with /all on a station of `adapters` of the default station's chip:
    the tool does them one after the other. The floor is one adapter's, as a tool working on
    them side by side would pay."""
    specs = ["chip=%s,hub=%d,port=%d" % (BUILTIN_CHIP, 1 + i // 4, 1 + i % 4)
             for i in range(adapters)]
    work = bench.station("builtin-all-%d" % adapters, specs)
    return builtin_row(bench, "built-in job /all, %d adapters" % adapters, work,
                       BUILTIN_ARGS[:2] + ["/all"] + BUILTIN_ARGS[2:])


# A full CFG: every item the chips take from a CFG file that changes what they hold (LINK_OK
# is left out: the EEPROM flow refuses it together with LAN_DIS). The eFuse CFG leaves out the
# serial number, which the eFuse chips here do not hold, and LED_SEL_CFG, whose form differs
# by chip.
FULL_CFG_ITEMS = [
    "NODEID = 02 5A 11 00 00 10",
    "STARTID = 02 5A 11 00 00 00",
    "ENDID = 02 5A 11 FF FF FF",
    "VID = 3A 7E",
    "PID = 33 31",
    "BCD_DEVICE = 31 04",
    "MANUFACTURE = Bench Co",
    "PRODUCT = Bench GbE",
    "LPM_BESL_EN = 01",
    "NO_REMOTE_WAKEUP = 01",
    "BOS_DESC_SUPERSPEED = 01",
    "DOCKING = 01",
    "ECM_FLOW_CTRL = 01",
    "SELF_POWER = 01",
    "LPM_EN = 01",
    "MAC_CLONE = 01",
    "APPLE_LIGHTNING = 01",
    "MDISWAP = 01",
    "LAN_DIS = 01",
    "SPI_FLASH_EN = 01",
    "LAN_WAKE_EN = 01",
    "GPHY_FLOW_CTRL = 01",
    "CTAPSHORT = 01",
    "LINK_CAPA = 04",
    "TXPOLSWAP = 51",
]
EEPROM_ONLY_ITEMS = ["SN = 12 34 56", "LED_SEL_CFG = A9 0D"]
CFG_VERSION = "VERSION_INFO = 1.019"


def read_medium(work, name):
    path = os.path.join(work, "sim", "adapters", "0", name)
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read()


def eeprom_floor(before, after):
    """Each EEPROM word whose content changed: its 5 ms write cycle, its write request and its
    read-back (request and answer), three transfers of a few bytes."""
    words = sum(1 for w in range(0, min(len(before), len(after)), 2)
                if before[w:w + 2] != after[w:w + 2])
    busy = words * EEPROM_WORD_S
    return busy + words * 3 * (ROUND_TRIP_S + 4 * BYTE_S), busy, words


def cfg_scenario(bench, name, spec, medium, cfg_name, items, args, efuse_word_bytes):
    """patch64 `args` writing a full CFG file `cfg_name` on a fresh station of `spec`. The floor
    adds the EEPROM words written and the eFuse bits burnt (an EEPROM /w also writes eFuse
    records)."""
    work = bench.station(name.replace(" ", "-").replace("/", ""), [spec])
    with open(os.path.join(work, cfg_name), "w") as f:
        f.write("\n".join(items + [CFG_VERSION]) + "\n")
    before = {m: read_medium(work, m) for m in ("eeprom.bin", "efuse.bin")}
    stats = os.path.join(work, "stats.txt")
    code, cpu = bench.run(work, args, stats)
    after = {m: read_medium(work, m) for m in before}
    e_floor, e_busy, words = eeprom_floor(before["eeprom.bin"], after["eeprom.bin"])
    f_floor, f_busy, bits = efuse_floor(before["efuse.bin"], after["efuse.bin"], efuse_word_bytes)
    # Each medium the run changed is read once first.
    e_read = content_read_floor(before["eeprom.bin"], "eeprom")[0] if words else 0
    f_read = content_read_floor(before["efuse.bin"], efuse_medium(efuse_word_bytes))[0] \
        if bits else 0
    note = "%d EEPROM words written, %d eFuse bits burnt" % (words, bits) if medium == "eeprom" \
        else "%d bits burnt" % bits
    return Row(name, code, read_stats(stats), cpu,
               (e_floor + f_floor, e_busy + f_busy, e_read + f_read), note)


def other_scenarios(bench, quick):
    """The built-in job (and with /all on 16 adapters), the EEPROM /w and the eFuse /w of a
    full CFG."""
    rows = [builtin_job(bench)]
    print_progress(rows[-1])
    if not quick:
        one = rows[0].wall_s
        rows.append(builtin_all(bench, 16))
        if rows[-1].code == 0 and one:
            rows[-1].note += "; %.3f x one adapter" % (rows[-1].wall_s / one)
        print_progress(rows[-1])
    scenarios = [
        ("EEPROM /w full CFG, 93C66", "chip=KVL3330AM,eeprom=93c66", "eeprom", "EE3330vB.cfg",
         FULL_CFG_ITEMS + EEPROM_ONLY_ITEMS, ["/eeprom", "/w", "/93c66", "/#", "0"], 2),
        ("eFuse /w full CFG, byte chip", "chip=KVL3330vA,ic=7", "efuse", "EF3330vA.cfg",
         FULL_CFG_ITEMS, ["/efuse", "/w", "/#", "0"], 2),
        ("eFuse /w full CFG, DWORD chip", "chip=KVL3360", "efuse", "EF3360.cfg", FULL_CFG_ITEMS,
         ["/efuse", "/w", "/#", "0"], 4),
    ]
    for scenario in scenarios:
        rows.append(cfg_scenario(bench, *scenario))
        print_progress(rows[-1])
    return rows


def plot_series(bench, options):
    """Modelled time of /wr + /verify against image size, per transport mode."""
    series = []
    for mode_name, mode_args in MODES:
        for size in sorted(PARTS):
            if mode_name == "/legacywf" and size > (1 << 20) and options.quick:
                continue
            row = flash_scenario(bench, mode_name, mode_args, size, True)
            series.append((mode_name, size, row.wall_s if row.code == 0 else None, row.floor))
            print_progress(row)
    return series


def draw_plot(out, series):
    data = os.path.join(out, "flash_time.dat")
    with open(data, "w") as f:
        for mode_name, _ in MODES + [("floor", [])]:
            f.write('"%s"\n' % mode_name)
            for m, size, wall, floor in series:
                if mode_name == "floor" and m == "default":
                    f.write("%g %.3f\n" % (size / (1 << 20), floor))
                elif m == mode_name and wall is not None:
                    f.write("%g %.3f\n" % (size / (1 << 20), wall))
            f.write("\n\n")
    if shutil.which("gnuplot") is None:
        sys.stderr.write("gnuplot not found: no plot\n")
        return
    script = """set terminal pngcairo size 800,500
set output '%s'
set title 'flash /wr + /verify: modelled device time'
set xlabel 'image size (MB)'
set ylabel 'modelled time (s)'
set logscale y
set key top left
set grid
plot for [i=0:3] '%s' index i using 1:2 with linespoints title columnheader(1)
""" % (os.path.join(out, "flash_time.png"), data)
    subprocess.run(["gnuplot"], input=script.encode(), check=False)


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.exit(main())
