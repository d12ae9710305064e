#!/usr/bin/env python3
"""Checks which shape-knowledge symbols libKovaTosaTransforms exports: the six instances of
CreateOpAndInferShape with exactly their template arguments, ValueKnowledge::generalize and
ValueKnowledge::toTensorType; and not ValueKnowledge::join nor getKnowledgeFromType.

Usage: check-shape-knowledge-exports.py NM LIBRARY
"""

import subprocess
import sys

EXPORTED = [
    "kova::tosa::CreateOpAndInferShape<kova::tosa::PadOp, kova::Value&, kova::Value&, "
    "kova::Value const&>(",
    "kova::tosa::CreateOpAndInferShape<kova::tosa::PadOp, "
    "kova::detail::TypedValue<kova::TensorType>&, kova::Value&>(",
    "kova::tosa::CreateOpAndInferShape<kova::tosa::TransposeOp, kova::Value&, "
    "kova::detail::DenseArrayAttrImpl<int>&>(",
    "kova::tosa::CreateOpAndInferShape<kova::tosa::ReverseOp, kova::Value&, kova::IntegerAttr&>(",
    "kova::tosa::CreateOpAndInferShape<kova::tosa::Conv2DOp, kova::Value&, kova::Value&, "
    "kova::tosa::ConstOp&, kova::Value&, kova::Value&, kova::detail::DenseArrayAttrImpl<long>&, "
    "kova::detail::DenseArrayAttrImpl<long>&, kova::detail::DenseArrayAttrImpl<long>&, "
    "kova::Type&>(",
    "kova::tosa::CreateOpAndInferShape<kova::tosa::SliceOp, kova::Value&, kova::Value&, "
    "kova::Value&>(",
    "kova::tosa::ValueKnowledge::generalize(",
    "kova::tosa::ValueKnowledge::toTensorType(",
]
HIDDEN = [
    "kova::tosa::ValueKnowledge::join(",
    "kova::tosa::ValueKnowledge::getKnowledgeFromType(",
]


def main(argv):
    nm, library = argv[1:3]
    run = subprocess.run([nm, "-C", "-D", "--defined-only", library], capture_output=True,
                         text=True)
    if run.returncode != 0:
        print("nm failed: " + run.stderr.strip())
        return 1
    symbols = [line.split(" ", 2)[2] for line in run.stdout.splitlines() if line.count(" ") >= 2]
    instances = [s for s in symbols if "CreateOpAndInferShape<" in s]
    errors = []
    for name in EXPORTED:
        if not any(name in s for s in symbols):
            errors.append("not exported: " + name)
    for name in HIDDEN:
        if any(name in s for s in symbols):
            errors.append("exported: " + name)
    if len(instances) != 6:
        errors.append("%d instances of CreateOpAndInferShape exported, not 6" % len(instances))
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
