#!/usr/bin/python3
"""Writes a tiny CTC-shaped ONNX graph for tests: "input_values" float [1, N]
-> framing convolution (kernel 400, stride 320) -> MatMul -> LogSoftmax ->
"logits" [1, T, 32]. Deterministic weights, so results are repeatable.
Usage: make_tiny_onnx.py OUT.onnx"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

rng = np.random.default_rng(7)
conv_w = rng.standard_normal((8, 1, 400)).astype(np.float32) * 0.05
proj_w = rng.standard_normal((8, 32)).astype(np.float32) * 0.5

nodes = [
    helper.make_node("Unsqueeze", ["input_values", "axes1"], ["x3"]),
    helper.make_node("Conv", ["x3", "conv_w"], ["feat"], kernel_shape=[400], strides=[320]),
    helper.make_node("Transpose", ["feat"], ["featT"], perm=[0, 2, 1]),
    helper.make_node("MatMul", ["featT", "proj_w"], ["scores"]),
    helper.make_node("LogSoftmax", ["scores"], ["logits"], axis=-1),
]
graph = helper.make_graph(
    nodes, "tiny_ctc",
    [helper.make_tensor_value_info("input_values", TensorProto.FLOAT, [1, "N"])],
    [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, "T", 32])],
    [numpy_helper.from_array(conv_w, "conv_w"), numpy_helper.from_array(proj_w, "proj_w"),
     numpy_helper.from_array(np.array([1], dtype=np.int64), "axes1")])
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
model.ir_version = 8
onnx.checker.check_model(model)
onnx.save(model, sys.argv[1])
