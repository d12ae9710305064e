#!/usr/bin/env python3
"""Checks the generator's modules without the Kova parser: every value is
defined before use with the type its users state, result shapes follow the
operations' shape rules, and the operation counts are exact.

Run without arguments it generates a set of small modules and checks each
(the CTest smoke test); with `--kova-opt PATH` it also has the driver parse,
verify and print each one, which must give back the same text, and infer the
shapes of each module written with unranked intermediates, which must give
back the static module; with a file argument it checks that file.
"""

import importlib.util
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

OP_RE = re.compile(r"^    (%\d+) = ([a-z_.0-9]+)(.*) : \((.*)\) -> (\S+)$")
RET_RE = re.compile(r"^    func\.return (%\w+) : (\S+)$")
FUNC_RE = re.compile(r"^  func\.func @(\w+)\((.*)\) -> (\S+) \{$")
ARG_RE = re.compile(r"(%arg\d+): (tensor<[^>]*>)")


def load_generator():
    spec = importlib.util.spec_from_file_location("gen_model", os.path.join(HERE, "gen-model.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def shape_of(type_):
    m = re.fullmatch(r"tensor<((?:\d+x)*)(f32|i8)>", type_)
    if not m:
        raise AssertionError("not a static tensor type: " + type_)
    dims = [int(d) for d in m.group(1).split("x") if d]
    return dims, m.group(2)


def int_list(attrs, name, kind):
    m = re.search(name + r" = array<" + kind + r": ([-\d, ]+)>", attrs)
    if not m:
        raise AssertionError("missing " + name + " in " + attrs)
    return [int(v) for v in m.group(1).split(",")]


def pooled(size, kernel, stride, pad_a, pad_b, dilation=1):
    return (size + pad_a + pad_b - (kernel - 1) * dilation - 1) // stride + 1


def check_op(name, operands, attrs, types, result, shapes):
    """Checks one operation's result type against its operands; `shapes` maps
    const_shape results to their values."""
    if name == "tosa.const":
        m = re.fullmatch(r' \{values = dense<(.*)> : (\S+)\}', attrs)
        assert m and m.group(2) == result, "const value type differs from result"
        value = m.group(1)
        if value.startswith('"0x'):
            dims, elem = shape_of(result)
            assert elem == "f32" and len(value) - 4 == math.prod(dims) * 8, "hex size mismatch"
        return
    if name == "tosa.const_shape":
        m = re.fullmatch(r' \{values = dense<\[([\d, ]+)\]> : tensor<(\d+)xindex>\}', attrs)
        assert m, "malformed const_shape"
        values = [int(v) for v in m.group(1).split(",")]
        assert len(values) == int(m.group(2)) and result == "!tosa.shape<%d>" % len(values)
        return values
    if name == "tosa.conv2d":
        assert len(operands) == 5
        (n, ih, iw, ic), elem = shape_of(types[0])
        (oc, kh, kw, wic), _ = shape_of(types[1])
        assert wic == ic and shape_of(types[2])[0] == [oc]
        assert shape_of(types[3])[0] == [1] and shape_of(types[4])[0] == [1]
        assert re.search(r"acc_type = f32\b", attrs)
        pad = int_list(attrs, "pad", "i64")
        stride = int_list(attrs, "stride", "i64")
        dilation = int_list(attrs, "dilation", "i64")
        oh = pooled(ih, kh, stride[0], pad[0], pad[1], dilation[0])
        ow = pooled(iw, kw, stride[1], pad[2], pad[3], dilation[1])
        assert result == "tensor<%dx%dx%dx%dx%s>" % (n, oh, ow, oc, elem), "conv2d shape"
        return
    if name == "tosa.max_pool2d":
        (n, ih, iw, c), elem = shape_of(types[0])
        kernel = int_list(attrs, "kernel", "i64")
        stride = int_list(attrs, "stride", "i64")
        pad = int_list(attrs, "pad", "i64")
        oh = pooled(ih, kernel[0], stride[0], pad[0], pad[1])
        ow = pooled(iw, kernel[1], stride[1], pad[2], pad[3])
        assert result == "tensor<%dx%dx%dx%dx%s>" % (n, oh, ow, c, elem), "max_pool2d shape"
        return
    if name in ("tosa.clamp", "tosa.tanh"):
        assert len(operands) == 1 and types[0] == result
        if name == "tosa.clamp":
            assert re.search(r"max_val = [-\d.]+ : f32, min_val = [-\d.]+ : f32", attrs)
        return
    if name in ("tosa.add", "tosa.mul"):
        assert len(operands) == (3 if name == "tosa.mul" else 2)
        assert types[0] == types[1] == result, name + " types"
        if name == "tosa.mul":
            assert types[2] == "tensor<1xi8>"
        return
    if name == "tosa.reshape":
        assert len(operands) == 2 and operands[1] in shapes
        dims, elem = shape_of(types[0])
        new = shapes[operands[1]]
        assert math.prod(dims) == math.prod(new), "reshape changes the element count"
        assert result == "tensor<" + "x".join(map(str, new)) + "x" + elem + ">"
        return
    if name == "tosa.transpose":
        dims, elem = shape_of(types[0])
        perms = int_list(attrs, "perms", "i32")
        assert sorted(perms) == list(range(len(dims))), "perms not a permutation"
        assert result == "tensor<" + "x".join(str(dims[p]) for p in perms) + "x" + elem + ">"
        return
    raise AssertionError("unexpected operation " + name)


def check_text(text, unranked_intermediates=False):
    """Returns the number of operations in function bodies, per function. With
    unranked intermediates, every result that is not a constant must be
    tensor<*xf32> and only the constants' shapes are checked."""
    lines = text.split("\n")
    assert lines[0] == "module {" and lines[-2] == "}" and lines[-1] == ""
    counts = []
    i = 1
    while i < len(lines) - 2:
        fm = FUNC_RE.match(lines[i])
        assert fm, "expected func.func at line %d" % (i + 1)
        values = dict(ARG_RE.findall(fm.group(2)))
        shapes = {}
        ops = 0
        i += 1
        while True:
            line = lines[i]
            i += 1
            rm = RET_RE.match(line)
            if rm:
                assert values.get(rm.group(1)) == rm.group(2) == fm.group(3), "return type"
                ops += 1
                break
            m = OP_RE.match(line)
            assert m, "malformed line %d: %s" % (i, line[:120])
            result, name, rest, type_list, result_type = m.groups()
            assert result not in values, "redefinition of " + result
            om = re.match(r"^((?: %\w+,?)*)(.*)$", rest)
            operands = [o.strip(" ,") for o in om.group(1).split(",") if o.strip(" ,")]
            types = [t.strip() for t in re.split(r", (?=tensor|!)", type_list) if t.strip()]
            assert len(types) == len(operands), "operand and type counts differ"
            for o, t in zip(operands, types):
                assert values.get(o) == t, "use of %s as %s, defined as %s" % (o, t, values.get(o))
            if unranked_intermediates and name not in ("tosa.const", "tosa.const_shape"):
                assert result_type == "tensor<*xf32>", "ranked intermediate " + result
                got = None
            else:
                got = check_op(name, operands, om.group(2), types, result_type, shapes)
            if got is not None:
                shapes[result] = got
            values[result] = result_type
            ops += 1
        assert lines[i] == "  }"
        i += 1
        counts.append(ops)
    return counts


def round_trip(kova_opt, text, what):
    """The driver must accept the module and print it back unchanged."""
    run = subprocess.run([kova_opt, "-"], input=text, capture_output=True, text=True)
    assert run.returncode == 0, "%s: kova-opt failed: %s" % (what, run.stderr[:2000])
    assert run.stdout == text, "%s: kova-opt printed different text" % what


def infer_round_trip(kova_opt, unranked, ranked, what):
    """Shape inference, through the function boundaries, gives back the static
    module exactly."""
    run = subprocess.run([kova_opt, "-", "--tosa-infer-shapes=convert-function-boundaries"],
                         input=unranked, capture_output=True, text=True)
    assert run.returncode == 0, "%s: kova-opt failed: %s" % (what, run.stderr[:2000])
    assert run.stdout == ranked, "%s: inferred module differs from the static one" % what


def main(argv):
    kova_opt = None
    if argv[:1] == ["--kova-opt"] and len(argv) >= 2:
        kova_opt = argv[1]
        argv = argv[2:]
    if argv:
        with open(argv[0]) as f:
            counts = check_text(f.read())
        print("ok: %d functions, %d operations" % (len(counts), sum(counts)))
        return 0
    gen = load_generator()
    # (kind, ops, funcs): expected per-function counts follow from the even split.
    for kind, ops, funcs in [("resnet", 1, 1), ("resnet", 13, 1), ("resnet", 14, 1),
                             ("resnet", 200, 1), ("resnet", 1000, 7), ("resnet", 64, 64),
                             ("eltwise", 1, 1), ("eltwise", 2, 1), ("eltwise", 101, 3),
                             ("distinct-eltwise", 1, 1), ("distinct-eltwise", 2, 1),
                             ("distinct-eltwise", 101, 3), ("distinct-clamps", 1, 1),
                             ("distinct-clamps", 101, 3)]:
        text = gen.generate(kind, ops, funcs)
        counts = check_text(text)
        expected = [ops // funcs + (1 if i < ops % funcs else 0) for i in range(funcs)]
        assert counts == expected, "%s %d/%d: counts %s" % (kind, ops, funcs, counts)
        assert text == gen.generate(kind, ops, funcs), "output not deterministic"
        unranked = gen.generate(kind, ops, funcs, unranked_intermediates=True)
        assert check_text(unranked, unranked_intermediates=True) == expected
        if kova_opt:
            round_trip(kova_opt, text, "%s %d/%d" % (kind, ops, funcs))
            round_trip(kova_opt, unranked, "%s %d/%d unranked" % (kind, ops, funcs))
            infer_round_trip(kova_opt, unranked, text, "%s %d/%d unranked" % (kind, ops, funcs))
    # Every tenth block has the pool, reshape and transpose: 9 plain blocks of 13
    # and one of 17 make 134 operations, plus the return.
    text = gen.generate("resnet", 135, 1)
    assert text.count("tosa.max_pool2d") == 1 and text.count("tosa.conv2d") == 20
    assert text.count("tosa.clamp") == 20
    text = gen.generate("eltwise", 10, 1)
    assert [text.count("tosa." + n + " ") for n in ("add", "mul", "clamp", "tanh")] == [2, 2, 2, 2]
    text = gen.generate("distinct-eltwise", 11, 1)
    assert [text.count("tosa." + n + " ") for n in ("add", "mul", "clamp")] == [3, 3, 3]
    # No two clamps of a module share their bounds, across functions too.
    for kind in ("distinct-eltwise", "distinct-clamps"):
        text = gen.generate(kind, 20000, 3)
        bounds = re.findall(r"tosa\.clamp %\w+ (\{[^}]*\})", text)
        assert len(bounds) == len(set(bounds)) > 6000, kind + ": clamps alike"
    text = gen.generate("dense-hex", mib=1)
    assert check_text(text) == [2]
    if kova_opt:
        round_trip(kova_opt, text, "dense-hex 1")
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
