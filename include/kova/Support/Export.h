// Symbol export for the Kova libraries (IR, TOSA dialect, TOSA transforms).
#ifndef KOVA_SUPPORT_EXPORT_H
#define KOVA_SUPPORT_EXPORT_H

#include "ruda/Compiler.h"

#define KOVA_EXPORT __attribute__((visibility("default")))

#endif // KOVA_SUPPORT_EXPORT_H
