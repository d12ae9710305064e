// Symbol export for the Kova libraries (IR, TOSA dialect, TOSA transforms).
#ifndef KOVA_IR_EXPORT_H
#define KOVA_IR_EXPORT_H

#include "ruda/Compiler.h"

#define KOVA_EXPORT __attribute__((visibility("default")))

#endif  // KOVA_IR_EXPORT_H
