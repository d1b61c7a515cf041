#!/usr/bin/python3
"""Writes small CTC-shaped ONNX graphs for the aligner's tests. Input
"input_values" float [1, N]; output "logits" [1, T, 32] with one frame per 320
samples over a 400-sample window, like the real acoustic model.

Usage: make_ctc_onnx.py KIND OUT.onnx
  random    framing convolution -> projection -> log-softmax (deterministic weights)
  tones     symbol k (1..31) is heard when a tone of 400 + 200 k Hz sounds; the
            blank wins in silence. render_tone_song in the tests speaks this code.
  symbols31 like random, but 31 symbols per frame
  rank2     like random, but the batch axis is dropped: [T, 32]
  fixed     like random, but the input must be exactly [1, 16000]
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

RATE = 16000
WINDOW = 400
HOP = 320


def tone_frequency(symbol):
    return 400.0 + 200.0 * symbol


def random_graph(symbols, fixed_length, drop_batch):
    rng = np.random.default_rng(7)
    conv_w = rng.standard_normal((8, 1, WINDOW)).astype(np.float32) * 0.05
    proj_w = rng.standard_normal((8, symbols)).astype(np.float32) * 0.5
    nodes = [
        helper.make_node("Unsqueeze", ["input_values", "axes1"], ["x3"]),
        helper.make_node("Conv", ["x3", "conv_w"], ["feat"], kernel_shape=[WINDOW], strides=[HOP]),
        helper.make_node("Transpose", ["feat"], ["featT"], perm=[0, 2, 1]),
        helper.make_node("MatMul", ["featT", "proj_w"], ["scores"]),
    ]
    inits = [numpy_helper.from_array(conv_w, "conv_w"), numpy_helper.from_array(proj_w, "proj_w"),
             numpy_helper.from_array(np.array([1], dtype=np.int64), "axes1")]
    if drop_batch:
        nodes.append(helper.make_node("LogSoftmax", ["scores"], ["soft"], axis=-1))
        nodes.append(helper.make_node("Squeeze", ["soft", "axes0"], ["logits"]))
        inits.append(numpy_helper.from_array(np.array([0], dtype=np.int64), "axes0"))
        out_shape = ["T", symbols]
    else:
        nodes.append(helper.make_node("LogSoftmax", ["scores"], ["logits"], axis=-1))
        out_shape = [1, "T", symbols]
    in_shape = [1, fixed_length] if fixed_length else [1, "N"]
    return nodes, inits, in_shape, out_shape


def tones_graph():
    # Hann-windowed cosine and sine filters at each symbol's pitch: their
    # squared outputs add up to the tone's power in that frame.
    n = np.arange(WINDOW)
    hann = 0.5 - 0.5 * np.cos(2.0 * np.pi * (n + 0.5) / WINDOW)
    filters = np.zeros((64, 1, WINDOW), dtype=np.float32)
    for k in range(1, 32):
        phase = 2.0 * np.pi * tone_frequency(k) * n / RATE
        filters[k, 0, :] = hann * np.cos(phase) / 100.0
        filters[32 + k, 0, :] = hann * np.sin(phase) / 100.0
    # Blank "power" is a fixed floor: it wins wherever no tone is clearly there.
    floor = np.full((1, 32, 1), 1.0e-6, dtype=np.float32)
    floor[0, 0, 0] = 0.05
    nodes = [
        helper.make_node("Unsqueeze", ["input_values", "axes1"], ["x3"]),
        helper.make_node("Conv", ["x3", "filters"], ["resp"], kernel_shape=[WINDOW], strides=[HOP]),
        helper.make_node("Mul", ["resp", "resp"], ["sq"]),
        helper.make_node("Split", ["sq", "halves"], ["cos2", "sin2"], axis=1),
        helper.make_node("Add", ["cos2", "sin2"], ["power"]),
        helper.make_node("Add", ["power", "floor"], ["floored"]),
        helper.make_node("Log", ["floored"], ["logpower"]),
        helper.make_node("Mul", ["logpower", "sharpness"], ["scores"]),
        helper.make_node("Transpose", ["scores"], ["scoresT"], perm=[0, 2, 1]),
        helper.make_node("LogSoftmax", ["scoresT"], ["logits"], axis=-1),
    ]
    inits = [numpy_helper.from_array(filters, "filters"), numpy_helper.from_array(floor, "floor"),
             numpy_helper.from_array(np.array([1], dtype=np.int64), "axes1"),
             numpy_helper.from_array(np.array([32, 32], dtype=np.int64), "halves"),
             numpy_helper.from_array(np.array(2.0, dtype=np.float32), "sharpness")]
    return nodes, inits, [1, "N"], [1, "T", 32]


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "tones":
        nodes, inits, in_shape, out_shape = tones_graph()
    else:
        nodes, inits, in_shape, out_shape = random_graph(31 if kind == "symbols31" else 32,
                                                         16000 if kind == "fixed" else None,
                                                         kind == "rank2")
    graph = helper.make_graph(
        nodes, "ctc_" + kind,
        [helper.make_tensor_value_info("input_values", TensorProto.FLOAT, in_shape)],
        [helper.make_tensor_value_info("logits", TensorProto.FLOAT, out_shape)],
        inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, out)


if __name__ == "__main__":
    main()
