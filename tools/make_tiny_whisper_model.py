#!/usr/bin/python3
"""Writes a small Whisper model with random weights in whisper.cpp's ggml file
format, for tests and benchmarks of the transcription pipeline on machines
without a real model. It transcribes nothing meaningful, but it loads, runs
every stage of whisper.cpp (mel, encoder, decoder, timestamps, DTW) and
emits segments of words with times.

Shape: English vocabulary layout (51864 ids; the text tokens are syllables,
about half with a leading space, plus " ", " -" and " '" that whisper.cpp looks
up), 80 mel bands, 1500 audio frames, 448 text positions, width 32, one
encoder layer, three decoder layers (two would mark it as a distilled model, which whisper.cpp runs without timestamps), 16-bit weights (the convolutions must be
16-bit), about 3.6 MB.

Usage: /usr/bin/python3 make_tiny_whisper_model.py OUT.bin [--seed N] [--audio-ctx N] [--f32]
--audio-ctx and --f32 (every weight 32-bit, file type 0) make models that are
consistent but that the bundled whisper.cpp cannot run, for the tests of the
model check.
Needs numpy (Debian's python3-numpy for /usr/bin/python3)."""
import struct
import sys

import numpy as np

N_VOCAB = 51864          # English-only layout: EOT 50256, SOT 50257, timestamps from 50364
N_TEXT_TOKENS = 50256    # ids written to the file; whisper.cpp names the special ones itself
TOKEN_BEG = 50363
N_AUDIO_CTX = 1500
N_TEXT_CTX = 448
N_STATE = 32
N_HEAD = 2
N_AUDIO_LAYER = 1
N_TEXT_LAYER = 3
N_MELS = 80
N_FFT_BINS = 201
FTYPE_F16 = 1            # 0 would be all 32-bit


def vocabulary():
    tokens = [b" ", b" -", b" '", b"'s", b"'m", b"'re", b"'ll", b"-"]
    tokens += [bytes([c]) for c in range(33, 127)]
    tokens += [b" " + bytes([c]) for c in range(ord("a"), ord("z") + 1)]
    words = ("hello world love night baby oh yeah the you me my in on it is and we go down "
             "heart light fire rain dream time home alone tonight forever").split()
    tokens += [b" " + w.encode() for w in words]
    onsets = ["", "b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w", "y", "z",
              "br", "ch", "cl", "dr", "fl", "gr", "sh", "st", "th", "tr"]
    vowels = ["a", "e", "i", "o", "u", "ai", "ea", "ee", "oo", "ou"]
    codas = ["", "n", "s", "t", "l", "r", "ng", "ck", "nd", "st"]
    syllables = [o + v + c for o in onsets for v in vowels for c in codas]
    seen = set(tokens)
    for prefix in (b" ", b""):
        for s in syllables:
            t = prefix + s.encode()
            if t not in seen:
                seen.add(t)
                tokens.append(t)
    i = 0
    while len(tokens) < N_TEXT_TOKENS:
        t = (b" " if i % 2 == 0 else b"") + syllables[i % len(syllables)].encode() + str(i).encode()
        if t not in seen:
            seen.add(t)
            tokens.append(t)
        i += 1
    return tokens[:N_TEXT_TOKENS]


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    out_path = args[0]
    seed = int(args[args.index("--seed") + 1]) if "--seed" in args else 1234
    audio_ctx = int(args[args.index("--audio-ctx") + 1]) if "--audio-ctx" in args else N_AUDIO_CTX
    all_f32 = "--f32" in args
    rng = np.random.default_rng(seed)

    tensors = []

    def add(name, array, half):
        tensors.append((name, np.ascontiguousarray(array, dtype=np.float16 if half and not all_f32 else np.float32)))

    def matrix(rows, cols, scale=0.15):
        return rng.standard_normal((rows, cols)) * scale

    def ones(n):
        return np.ones(n)

    def zeros(n):
        return np.zeros(n)

    # Shapes below are numpy (row-major) shapes: ggml's ne are their reverse.
    add("encoder.positional_embedding", matrix(audio_ctx, N_STATE, 0.1), False)
    add("encoder.conv1.weight", rng.standard_normal((N_STATE, N_MELS, 3)) * 0.1, True)
    add("encoder.conv1.bias", zeros((N_STATE, 1)), False)
    add("encoder.conv2.weight", rng.standard_normal((N_STATE, N_STATE, 3)) * 0.1, True)
    add("encoder.conv2.bias", zeros((N_STATE, 1)), False)
    add("encoder.ln_post.weight", ones(N_STATE), False)
    add("encoder.ln_post.bias", zeros(N_STATE), False)
    for i in range(N_AUDIO_LAYER):
        p = "encoder.blocks.%d." % i
        add(p + "mlp_ln.weight", ones(N_STATE), False)
        add(p + "mlp_ln.bias", zeros(N_STATE), False)
        add(p + "mlp.0.weight", matrix(4 * N_STATE, N_STATE), True)
        add(p + "mlp.0.bias", zeros(4 * N_STATE), False)
        add(p + "mlp.2.weight", matrix(N_STATE, 4 * N_STATE), True)
        add(p + "mlp.2.bias", zeros(N_STATE), False)
        add(p + "attn_ln.weight", ones(N_STATE), False)
        add(p + "attn_ln.bias", zeros(N_STATE), False)
        add(p + "attn.query.weight", matrix(N_STATE, N_STATE), True)
        add(p + "attn.query.bias", zeros(N_STATE), False)
        add(p + "attn.key.weight", matrix(N_STATE, N_STATE), True)
        add(p + "attn.value.weight", matrix(N_STATE, N_STATE), True)
        add(p + "attn.value.bias", zeros(N_STATE), False)
        add(p + "attn.out.weight", matrix(N_STATE, N_STATE), True)
        add(p + "attn.out.bias", zeros(N_STATE), False)

    # Tied input/output embedding. The decoder's last layer norm leans towards
    # one direction, and the timestamp rows and end-of-text point along it, so
    # that timestamps and segment ends come up among the random text tokens.
    direction = rng.standard_normal(N_STATE)
    direction /= np.linalg.norm(direction)
    embedding = matrix(N_VOCAB, N_STATE, 1.0)
    embedding[TOKEN_BEG + 1:] += 2.2 * direction
    embedding[50256] += 1.0 * direction
    add("decoder.positional_embedding", matrix(N_TEXT_CTX, N_STATE, 0.1), False)
    add("decoder.token_embedding.weight", embedding, True)
    add("decoder.ln.weight", ones(N_STATE) * 1.0, False)
    add("decoder.ln.bias", direction * 0.7, False)
    for i in range(N_TEXT_LAYER):
        p = "decoder.blocks.%d." % i
        for prefix in ("attn", "cross_attn"):
            add(p + prefix + "_ln.weight", ones(N_STATE), False)
            add(p + prefix + "_ln.bias", zeros(N_STATE), False)
            add(p + prefix + ".query.weight", matrix(N_STATE, N_STATE), True)
            add(p + prefix + ".query.bias", zeros(N_STATE), False)
            add(p + prefix + ".key.weight", matrix(N_STATE, N_STATE), True)
            add(p + prefix + ".value.weight", matrix(N_STATE, N_STATE), True)
            add(p + prefix + ".value.bias", zeros(N_STATE), False)
            add(p + prefix + ".out.weight", matrix(N_STATE, N_STATE), True)
            add(p + prefix + ".out.bias", zeros(N_STATE), False)
        add(p + "mlp_ln.weight", ones(N_STATE), False)
        add(p + "mlp_ln.bias", zeros(N_STATE), False)
        add(p + "mlp.0.weight", matrix(4 * N_STATE, N_STATE), True)
        add(p + "mlp.0.bias", zeros(4 * N_STATE), False)
        add(p + "mlp.2.weight", matrix(N_STATE, 4 * N_STATE), True)
        add(p + "mlp.2.bias", zeros(N_STATE), False)

    # Triangular mel filters over the 201 FFT bins.
    filters = np.zeros((N_MELS, N_FFT_BINS), dtype=np.float32)
    centres = np.linspace(1, N_FFT_BINS - 2, N_MELS + 2)
    for m in range(N_MELS):
        lo, mid, hi = centres[m], centres[m + 1], centres[m + 2]
        for k in range(N_FFT_BINS):
            if lo <= k <= mid and mid > lo:
                filters[m, k] = (k - lo) / (mid - lo)
            elif mid < k <= hi and hi > mid:
                filters[m, k] = (hi - k) / (hi - mid)

    tmp_path = out_path + ".tmp"
    with open(tmp_path, "wb") as f:
        f.write(struct.pack("<I", 0x67676D6C))
        f.write(struct.pack("<11i", N_VOCAB, audio_ctx, N_STATE, N_HEAD, N_AUDIO_LAYER,
                            N_TEXT_CTX, N_STATE, N_HEAD, N_TEXT_LAYER, N_MELS, 0 if all_f32 else FTYPE_F16))
        f.write(struct.pack("<ii", N_MELS, N_FFT_BINS))
        f.write(filters.tobytes())
        vocab = vocabulary()
        f.write(struct.pack("<i", len(vocab)))
        for token in vocab:
            f.write(struct.pack("<I", len(token)))
            f.write(token)
        for name, data in tensors:
            encoded = name.encode()
            f.write(struct.pack("<iii", data.ndim, len(encoded), 1 if data.dtype == np.float16 else 0))
            for dim in reversed(data.shape):
                f.write(struct.pack("<i", dim))
            f.write(encoded)
            f.write(data.tobytes())
    import os
    os.replace(tmp_path, out_path)


if __name__ == "__main__":
    main()
