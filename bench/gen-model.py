#!/usr/bin/env python3
"""Writes synthetic TOSA modules in Kova's text form, for the benchmarks.

Kinds:
  --kind resnet --ops N [--funcs K]
      ResNet-like blocks over tensor<1x56x56x64xf32>. Per block: a 3x3 conv2d
      (pad 1, stride 1, so the shape is kept) with its four constants (splat
      weights, bias, input and weight zero points), clamp, a second conv2d with
      its constants, add of the block input, clamp: 13 operations. Every tenth
      block also runs max_pool2d (3x3, stride 1, pad 1), a const_shape, a
      reshape to 1x64x56x56 and a transpose back to 1x56x56x64: 17 operations.
  --kind eltwise --ops N [--funcs K]
      An elementwise chain add, mul, clamp, tanh over tensor<1x64x56x56xf32>;
      each function starts with the one shift constant that tosa.mul takes.
  --kind distinct-eltwise --ops N [--funcs K]
      An elementwise chain add, mul, clamp over tensor<1x64x56x56xf32>, each
      clamp with bounds of its own (min -k, max k for the k-th clamp of the
      module), so that no two clamps are alike; each function starts with the
      shift constant of tosa.mul.
  --kind distinct-clamps --ops N [--funcs K]
      A chain of clamps over tensor<1x64x56x56xf32>, no two with the same
      bounds.
  --kind dense-hex --mib M
      One tosa.const holding M MiB of f32 data written as a hex string.

N counts every operation inside the function bodies, constants and the
func.return included (not the module and func.func operations themselves).
With --unranked-intermediates (every kind but dense-hex) every result that is not a
constant is written tensor<*xf32>, and so is the function's result when it
returns one, as a model whose shapes are still to be inferred; shape
inference gives back the static types.
With K functions the N operations are split evenly, the first N % K functions
taking one more. The remainder of a function that no whole block fits is
filled with clamps, so the count is exact. Weights are splat constants, so a
module's size is its operations, not its data. The output is deterministic,
and it is the text the Kova printer writes for the module it describes.
"""

import argparse
import struct
import sys

RESNET_TYPE = "tensor<1x56x56x64xf32>"
RESNET_NCHW_TYPE = "tensor<1x64x56x56xf32>"
ELTWISE_TYPE = "tensor<1x64x56x56xf32>"
WEIGHT_TYPE = "tensor<64x3x3x64xf32>"
BIAS_TYPE = "tensor<64xf32>"
ZP_TYPE = "tensor<1xf32>"
SHIFT_TYPE = "tensor<1xi8>"

CONV_ATTRS = ("{acc_type = f32, dilation = array<i64: 1, 1>, "
              "pad = array<i64: 1, 1, 1, 1>, stride = array<i64: 1, 1>}")
CLAMP_ATTRS = "{max_val = 6.0 : f32, min_val = 0.0 : f32}"
POOL_ATTRS = ("{kernel = array<i64: 3, 3>, pad = array<i64: 1, 1, 1, 1>, "
              "stride = array<i64: 1, 1>}")

BLOCK_OPS = 13
POOL_EXTRA_OPS = 4


def unranked(type_):
    """The unranked tensor type of `type_`'s element type."""
    return "tensor<*x" + type_[type_.rindex("x") + 1:]


class FunctionWriter:
    """Emits the body of one function, numbering values %0, %1, ... in order,
    and remembers the type written for each value."""

    def __init__(self, out, args, unranked_intermediates=False):
        self.out = out
        self.next_value = 0
        self.ops = 0
        self.types = dict(args)
        self.unranked_intermediates = unranked_intermediates
        self.returned = None

    def ty(self, value):
        return self.types[value]

    def signature(self, operands):
        return "(" + ", ".join(self.ty(v) for v in operands) + ")"

    def op(self, text, result_type, constant=False):
        """Writes `%N = text -> type`; the type is unranked for a computed
        value when intermediates are unranked."""
        if self.unranked_intermediates and not constant:
            result_type = unranked(result_type)
        name = "%" + str(self.next_value)
        self.next_value += 1
        self.ops += 1
        self.types[name] = result_type
        self.out.append("    " + name + " = " + text + " -> " + result_type + "\n")
        return name

    def const(self, value, type_):
        return self.op("tosa.const {values = dense<" + value + "> : " + type_ + "} : ()", type_,
                       constant=True)

    def ret(self, value):
        self.ops += 1
        self.returned = value
        self.out.append("    func.return " + value + " : " + self.ty(value) + "\n")


def conv(w, x):
    weight = w.const("0.5", WEIGHT_TYPE)
    bias = w.const("0.0", BIAS_TYPE)
    input_zp = w.const("0.0", ZP_TYPE)
    weight_zp = w.const("0.0", ZP_TYPE)
    operands = [x, weight, bias, input_zp, weight_zp]
    return w.op("tosa.conv2d " + ", ".join(operands) + " " + CONV_ATTRS + " : " +
                w.signature(operands), RESNET_TYPE)


def clamp(w, x, type_, attrs=CLAMP_ATTRS):
    return w.op("tosa.clamp " + x + " " + attrs + " : " + w.signature([x]), type_)


def distinct_clamp_attrs(k):
    """Bounds that differ from those of every other k: -k and k (as f32)."""
    return "{max_val = %d.0 : f32, min_val = -%d.0 : f32}" % (k, k)


def resnet_block(w, x, with_pool):
    y = conv(w, x)
    y = clamp(w, y, RESNET_TYPE)
    y = conv(w, y)
    y = w.op("tosa.add " + y + ", " + x + " : " + w.signature([y, x]), RESNET_TYPE)
    y = clamp(w, y, RESNET_TYPE)
    if with_pool:
        y = w.op("tosa.max_pool2d " + y + " " + POOL_ATTRS + " : " + w.signature([y]),
                 RESNET_TYPE)
        shape = w.op("tosa.const_shape {values = dense<[1, 64, 56, 56]> : "
                     "tensor<4xindex>} : ()", "!tosa.shape<4>", constant=True)
        y = w.op("tosa.reshape " + y + ", " + shape + " : " + w.signature([y, shape]),
                 RESNET_NCHW_TYPE)
        y = w.op("tosa.transpose " + y + " {perms = array<i32: 0, 2, 3, 1>} : " +
                 w.signature([y]), RESNET_TYPE)
    return y


def resnet_body(w, budget):
    """Fills `budget` operations, the func.return included."""
    x = "%arg0"
    block = 0
    while True:
        with_pool = block % 10 == 9
        size = BLOCK_OPS + (POOL_EXTRA_OPS if with_pool else 0)
        if w.ops + size + 1 > budget:
            break
        x = resnet_block(w, x, with_pool)
        block += 1
    while w.ops + 1 < budget:
        x = clamp(w, x, RESNET_TYPE)
    w.ret(x)


def eltwise_body(w, budget):
    x = "%arg0"
    if budget >= 2:
        shift = w.const("0", SHIFT_TYPE)
    step = 0
    while w.ops + 1 < budget:
        kind = step % 4
        if kind == 0:
            x = w.op("tosa.add " + x + ", %arg1 : " + w.signature([x, "%arg1"]), ELTWISE_TYPE)
        elif kind == 1:
            x = w.op("tosa.mul " + x + ", %arg1, " + shift + " : " +
                     w.signature([x, "%arg1", shift]), ELTWISE_TYPE)
        elif kind == 2:
            x = clamp(w, x, ELTWISE_TYPE)
        else:
            x = w.op("tosa.tanh " + x + " : " + w.signature([x]), ELTWISE_TYPE)
        step += 1
    w.ret(x)


def distinct_eltwise_body(w, budget):
    x = "%arg0"
    if budget >= 2:
        shift = w.const("0", SHIFT_TYPE)
    step = 0
    while w.ops + 1 < budget:
        kind = step % 3
        if kind == 0:
            x = w.op("tosa.add " + x + ", %arg1 : " + w.signature([x, "%arg1"]), ELTWISE_TYPE)
        elif kind == 1:
            x = w.op("tosa.mul " + x + ", %arg1, " + shift + " : " +
                     w.signature([x, "%arg1", shift]), ELTWISE_TYPE)
        else:
            x = clamp(w, x, ELTWISE_TYPE, distinct_clamp_attrs(w.distinct()))
        step += 1
    w.ret(x)


def distinct_clamps_body(w, budget):
    x = "%arg0"
    while w.ops + 1 < budget:
        x = clamp(w, x, ELTWISE_TYPE, distinct_clamp_attrs(w.distinct()))
    w.ret(x)


def write_functions(out, kind, ops, funcs, unranked_intermediates=False):
    if funcs < 1:
        raise ValueError("--funcs must be at least 1")
    if ops < funcs:
        raise ValueError("--ops must be at least --funcs (each function needs its "
                         "func.return)")
    if kind == "resnet":
        args = [("%arg0", RESNET_TYPE)]
        body = resnet_body
    else:
        args = [("%arg0", ELTWISE_TYPE), ("%arg1", ELTWISE_TYPE)]
        body = {"eltwise": eltwise_body, "distinct-eltwise": distinct_eltwise_body,
                "distinct-clamps": distinct_clamps_body}[kind]
    out.append("module {\n")
    # Clamp bounds are numbered across functions, so no two clamps of the
    # module are alike.
    counter = [0]

    def distinct():
        counter[0] += 1
        return counter[0]
    for i in range(funcs):
        budget = ops // funcs + (1 if i < ops % funcs else 0)
        name = "main" if funcs == 1 else "f" + str(i)
        header = len(out)
        out.append(None)
        w = FunctionWriter(out, args, unranked_intermediates)
        w.distinct = distinct
        body(w, budget)
        assert w.ops == budget
        # The function returns what its body computed last (an argument when
        # there is no room for a block).
        out[header] = ("  func.func @" + name + "(" + ", ".join(a + ": " + t for a, t in args) +
                       ") -> " + w.ty(w.returned) + " {\n")
        out.append("  }\n")
    out.append("}\n")


def dense_hex_payload(mib):
    """`mib` MiB of finite f32 values: a 64 KiB pattern of distinct values, repeated."""
    count = 16384
    pattern = struct.pack("<%df" % count, *[(i % 1021) * 0.25 - 127.5 for i in range(count)])
    return pattern.hex().upper() * (mib * 16)


def write_dense_hex(out, mib):
    if mib < 1:
        raise ValueError("--mib must be at least 1")
    elements = mib * 1024 * 1024 // 4
    type_ = "tensor<%dx1024xf32>" % (elements // 1024)
    out.append("module {\n")
    out.append("  func.func @main() -> " + type_ + " {\n")
    out.append('    %0 = tosa.const {values = dense<"0x')
    out.append(dense_hex_payload(mib))
    out.append('"> : ' + type_ + "} : () -> " + type_ + "\n")
    out.append("    func.return %0 : " + type_ + "\n")
    out.append("  }\n")
    out.append("}\n")


def generate(kind, ops=0, funcs=1, mib=0, unranked_intermediates=False):
    """Returns the module text."""
    out = []
    if kind == "dense-hex":
        write_dense_hex(out, mib)
    elif kind in ("resnet", "eltwise", "distinct-eltwise", "distinct-clamps"):
        write_functions(out, kind, ops, funcs, unranked_intermediates)
    else:
        raise ValueError("unknown kind '" + kind + "'")
    return "".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kind", required=True, choices=["resnet", "eltwise", "distinct-eltwise", "distinct-clamps", "dense-hex"])
    parser.add_argument("--ops", type=int, default=0,
                        help="operations in all function bodies (every kind but dense-hex)")
    parser.add_argument("--funcs", type=int, default=1,
                        help="number of functions sharing the operations")
    parser.add_argument("--mib", type=int, default=0, help="constant size in MiB (dense-hex)")
    parser.add_argument("--unranked-intermediates", action="store_true",
                        help="write computed result types unranked (every kind but dense-hex)")
    parser.add_argument("-o", "--output", default="-", help="output file, '-' for stdout")
    args = parser.parse_args(argv)
    if args.kind != "dense-hex" and args.ops <= 0:
        parser.error("--ops N is required for --kind " + args.kind)
    if args.kind == "dense-hex" and args.mib <= 0:
        parser.error("--mib M is required for --kind dense-hex")
    try:
        text = generate(args.kind, args.ops, args.funcs, args.mib, args.unranked_intermediates)
    except ValueError as e:
        parser.error(str(e))
    if args.output == "-":
        sys.stdout.write(text)
        sys.stdout.flush()
    else:
        with open(args.output, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
