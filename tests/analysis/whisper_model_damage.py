#!/usr/bin/python3
"""Runs `tunewright-cli transcribe` on a few hundred randomly damaged copies of
the random-weight test model and counts how each run ended. Not part of the
test suite: it takes minutes, and it is how we learn which damage whisper.cpp
itself cannot survive (a GGML_ASSERT aborts the whole process).

Every copy is damaged in one way: a header field set to another value, the mel
filter or vocabulary sizes changed, one tensor's record edited, bits flipped,
the file cut short or extended, or a tensor filled with NaN or infinity. Each
run transcribes a 26-second song (one whole chunk, so that DTW sees a full
window) in a child process with limits on memory, CPU time and wall time.

Outcomes: "refused" (exit 2 with "Failed to load Whisper model from: ..."),
"ran" (exit 0; damage whisper.cpp cannot notice, such as changed weights),
"failed" (another non-zero exit, such as "Whisper inference failed (code -9)."
for weights that decode into NaN), "aborted" (SIGABRT, usually a
GGML_ASSERT), "crashed" (another signal) and "hung" (killed at a limit).

Usage: /usr/bin/python3 tests/analysis/whisper_model_damage.py
           [--cli build/bin/tunewright-cli] [--count 400] [--seed 1]
           [--keep DIR] [--json FILE] [--quiet]
--keep copies every model that aborted, crashed or hung into DIR with its
stderr, to replay by hand. Exit status 1 when any run aborted, crashed or hung.
Needs numpy (for tools/make_tiny_whisper_model.py)."""
import argparse
import json
import math
import os
import random
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import wave
from collections import Counter, defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FIELDS = ["n_vocab", "n_audio_ctx", "n_audio_state", "n_audio_head", "n_audio_layer", "n_text_ctx",
          "n_text_state", "n_text_head", "n_text_layer", "n_mels", "ftype"]
INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1


class Layout:
    """Offsets of the parts of an intact model file."""

    def __init__(self, data):
        self.header = 4
        self.filter_dims = 48
        n_mel, n_fft = struct.unpack_from("<ii", data, self.filter_dims)
        self.vocab_count = self.filter_dims + 8 + 4 * n_mel * n_fft
        (count,) = struct.unpack_from("<i", data, self.vocab_count)
        self.token_lengths = []
        pos = self.vocab_count + 4
        for _ in range(count):
            self.token_lengths.append(pos)
            (length,) = struct.unpack_from("<I", data, pos)
            pos += 4 + length
        self.tensors = []  # (record offset, data offset, data size, type)
        while pos < len(data):
            dims, name_length, ttype = struct.unpack_from("<iii", data, pos)
            ne = struct.unpack_from("<%di" % dims, data, pos + 12)
            start = pos + 12 + 4 * dims + name_length
            size = math.prod(ne) * (2 if ttype == 1 else 4)
            self.tensors.append((pos, start, size, ttype))
            pos = start + size

    def structure_bytes(self, length):
        """Byte ranges that are not weights."""
        ranges = [(0, self.vocab_count + 4)]
        ranges += [(p, p + 4) for p in self.token_lengths]
        ranges += [(record, start) for record, start, _, _ in self.tensors]
        return [(a, min(b, length)) for a, b in ranges if a < length]


def put_i32(data, offset, value):
    struct.pack_into("<i", data, offset, max(INT_MIN, min(INT_MAX, value)))


def get_i32(data, offset):
    return struct.unpack_from("<i", data, offset)[0]


def other_value(rng, value):
    candidates = [0, -1, 1, 2, 3, 5, 7, value - 1, value + 1, value * 2, value // 2, value * 3, -value,
                  rng.randint(1, 64), rng.randint(1, 4096), rng.randint(1, INT_MAX), INT_MAX, INT_MIN,
                  value ^ (1 << rng.randrange(31))]
    while True:
        v = rng.choice(candidates)
        if v != value:
            return v


def damage_header(rng, data, layout):
    index = rng.randrange(len(FIELDS))
    offset = layout.header + 4 * index
    old = get_i32(data, offset)
    if FIELDS[index] == "ftype" and rng.random() < 0.7:
        new = rng.choice([rng.randint(-3, 32), 1000 * rng.randint(1, 3) + rng.randint(0, 30)])
    elif FIELDS[index].endswith("_head") and rng.random() < 0.6:
        new = rng.choice([3, 4, 5, 6, 7, 8, 16, 24, 32, 64, 33])
    else:
        new = other_value(rng, old)
    if new == old:
        new = old + 1
    put_i32(data, offset, new)
    return "header %s %d->%d" % (FIELDS[index], old, new)


def damage_filters(rng, data, layout):
    offset = layout.filter_dims
    n_mel, n_fft = get_i32(data, offset), get_i32(data, offset + 4)
    kind = rng.randrange(3)
    if kind == 0:
        put_i32(data, offset, n_fft)
        put_i32(data, offset + 4, n_mel)
        return "filters swapped %dx%d" % (n_fft, n_mel)
    which = rng.randrange(2)
    old = n_mel if which == 0 else n_fft
    new = other_value(rng, old)
    put_i32(data, offset + 4 * which, new)
    return "filters %s %d->%d" % ("n_mel" if which == 0 else "n_fft", old, new)


def damage_vocab(rng, data, layout):
    if rng.random() < 0.5:
        old = get_i32(data, layout.vocab_count)
        new = other_value(rng, old)
        put_i32(data, layout.vocab_count, new)
        return "vocab count %d->%d" % (old, new)
    i = rng.randrange(len(layout.token_lengths))
    offset = layout.token_lengths[i]
    old = get_i32(data, offset)
    new = other_value(rng, old)
    put_i32(data, offset, new)
    return "token %d length %d->%d" % (i, old, new)


def damage_tensor_record(rng, data, layout):
    i = rng.randrange(len(layout.tensors))
    record = layout.tensors[i][0]
    dims = get_i32(data, record)
    part = rng.choice(["dims", "name_length", "type", "ne", "name"])
    if part == "name":
        name_at = record + 12 + 4 * dims
        name_length = get_i32(data, record + 4)
        at = name_at + rng.randrange(name_length)
        data[at] = rng.choice([ord("0"), ord("9"), ord("x"), ord("."), 0, 255])
        return "tensor %d name byte" % i
    if part == "ne":
        offset = record + 12 + 4 * rng.randrange(dims)
    else:
        offset = record + 4 * ["dims", "name_length", "type"].index(part)
    old = get_i32(data, offset)
    new = rng.randint(0, 45) if part == "type" and rng.random() < 0.7 else other_value(rng, old)
    put_i32(data, offset, new)
    return "tensor %d %s %d->%d" % (i, part, old, new)


def damage_flips(rng, data, layout):
    count = rng.randint(1, 16)
    ranges = layout.structure_bytes(len(data)) if rng.random() < 0.6 else [(0, len(data))]
    weights = [b - a for a, b in ranges]
    for _ in range(count):
        a, b = rng.choices(ranges, weights)[0]
        at = rng.randrange(a, b)
        data[at] ^= 1 << rng.randrange(8)
    return "%d bit flips (%s)" % (count, "structure" if len(ranges) > 1 else "anywhere")


def damage_truncate(rng, data, layout):
    if rng.random() < 0.5:
        cut = rng.randrange(len(data))
    else:
        marks = [layout.filter_dims, layout.vocab_count] + [t[0] for t in layout.tensors] + [t[1] for t in layout.tensors]
        cut = max(0, rng.choice(marks) + rng.randint(-8, 8))
    del data[cut:]
    return "cut at %d" % cut


def damage_extend(rng, data, layout):
    extra = bytes(rng.randrange(256) for _ in range(rng.choice([1, 4, 12, 100, 5000])))
    if rng.random() < 0.5:
        # A whole extra tensor record copied from an existing one.
        record, start, size, _ = rng.choice(layout.tensors)
        extra = bytes(data[record:start + size])
    data += extra
    return "extended by %d bytes" % len(extra)


def damage_values(rng, data, layout):
    i = rng.randrange(len(layout.tensors))
    _, start, size, ttype = layout.tensors[i]
    pattern = rng.choice(["nan", "inf", "huge"])
    if ttype == 1:
        word = {"nan": b"\x00\x7e", "inf": b"\x00\x7c", "huge": b"\xff\x7b"}[pattern]
    else:
        word = {"nan": b"\x00\x00\xc0\x7f", "inf": b"\x00\x00\x80\x7f", "huge": b"\xff\xff\x7f\x7f"}[pattern]
    data[start:start + size] = word * (size // len(word))
    return "tensor %d filled with %s" % (i, pattern)


DAMAGES = [(damage_header, 30), (damage_filters, 6), (damage_vocab, 8), (damage_tensor_record, 16),
           (damage_flips, 20), (damage_truncate, 8), (damage_extend, 4), (damage_values, 8)]


def write_song(path, seconds=26.0, rate=16000):
    frames = bytearray()
    rng = random.Random(3)
    for i in range(int(seconds * rate)):
        t = i / rate
        v = 0.25 * max(0.0, math.sin(2 * math.pi * 2 * t)) * sum(
            math.sin(2 * math.pi * 220 * h * t) / h for h in range(1, 4)) + 0.01 * (rng.random() - 0.5)
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def limits():
    gib = 1 << 30
    resource.setrlimit(resource.RLIMIT_AS, (8 * gib, 8 * gib))
    resource.setrlimit(resource.RLIMIT_CPU, (240, 240))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    os.setsid()


def run_cli(cli, song, model, timeout):
    env = dict(os.environ)
    env["TUNEWRIGHT_WHISPER_LOG"] = "1"  # whisper.cpp's own asserts and why a model was refused
    env["GGML_NO_BACKTRACE"] = "1"  # ggml would otherwise attach gdb to print one
    env["OMP_NUM_THREADS"] = "2"
    try:
        proc = subprocess.run([cli, "transcribe", song, "--model", model, "--max-tokens", "8", "--single-pass"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, timeout=timeout,
                              preexec_fn=limits)
    except subprocess.TimeoutExpired as e:
        return "hung", (e.stderr or b"").decode(errors="replace")
    err = proc.stderr.decode(errors="replace")
    code = proc.returncode
    last = err.strip().splitlines()[-1] if err.strip() else ""
    if code == 0:
        return "ran", err
    if code == 2 and last == "Failed to load Whisper model from: " + model:
        return "refused", err
    if code == -signal.SIGABRT:
        return "aborted", err
    if code in (-signal.SIGKILL, -signal.SIGXCPU):
        return "hung", err
    if code < 0:
        return "crashed", err
    return "failed", err


def refusal(err):
    """Why the program refused the model, with numbers and names left out."""
    for line in err.splitlines():
        if line.startswith("Whisper model refused: "):
            text = re.sub(r'"[^"]*"', "X", line[len("Whisper model refused: "):])
            text = re.sub(r"-?\d+x-?\d+", "NxN", text)
            return re.sub(r"(?<![A-Za-z_\d])-?\d+", "N", text)
    return "(no reason logged)"


def reason(err):
    for line in err.splitlines():
        if "GGML_ASSERT" in line or "WHISPER_ASSERT" in line or "terminate called" in line or "what():" in line:
            return line.strip()[-160:]
    lines = err.strip().splitlines()
    return lines[-1][-160:] if lines else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "bin", "tunewright-cli"))
    parser.add_argument("--count", type=int, default=400)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=180.0)
    parser.add_argument("--keep")
    parser.add_argument("--json")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    if not os.access(args.cli, os.X_OK):
        sys.exit("no program at " + args.cli)

    work = tempfile.mkdtemp(prefix="whisper-damage-")
    try:
        base = os.path.join(work, "base.bin")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_tiny_whisper_model.py"), base], check=True)
        song = os.path.join(work, "song.wav")
        write_song(song)
        intact = bytes(open(base, "rb").read())
        layout = Layout(intact)

        outcome, err = run_cli(args.cli, song, base, args.timeout)
        if outcome != "ran":
            sys.exit("the intact model does not transcribe (%s): %s" % (outcome, reason(err)))

        rng = random.Random(args.seed)
        counts = Counter()
        by_kind = defaultdict(Counter)
        failures = []
        failed_reasons = Counter()
        refusals = Counter()
        model = os.path.join(work, "damaged.bin")
        for n in range(args.count):
            damage = rng.choices([d for d, _ in DAMAGES], [w for _, w in DAMAGES])[0]
            data = bytearray(intact)
            what = damage(rng, data, layout)
            with open(model, "wb") as f:
                f.write(data)
            outcome, err = run_cli(args.cli, song, model, args.timeout)
            counts[outcome] += 1
            by_kind[damage.__name__[len("damage_"):]][outcome] += 1
            if outcome == "refused":
                refusals[refusal(err)] += 1
            if outcome == "failed":
                failed_reasons[reason(err)] += 1
            if outcome in ("aborted", "crashed", "hung"):
                failures.append({"run": n, "damage": what, "outcome": outcome, "reason": reason(err)})
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    shutil.copy(model, os.path.join(args.keep, "run%03d.bin" % n))
                    with open(os.path.join(args.keep, "run%03d.txt" % n), "w") as f:
                        f.write(what + "\n" + err)
            if not args.quiet:
                print("%4d %-8s %s" % (n, outcome, what), flush=True)

        print("\n%d damaged models: %s" % (args.count, ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
        for kind, c in sorted(by_kind.items()):
            print("  %-14s %s" % (kind, ", ".join("%s %d" % kv for kv in sorted(c.items()))))
        for text, n in refusals.most_common():
            print("  refused %d times: %s" % (n, text))
        for text, n in failed_reasons.most_common():
            print("  failed %d times with: %s" % (n, text))
        for f in failures:
            print("  run %d %s: %s -- %s" % (f["run"], f["outcome"], f["damage"], f["reason"]))
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"count": args.count, "seed": args.seed, "outcomes": counts, "byKind": by_kind,
                           "refusals": refusals, "failures": failures}, f, indent=1)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
