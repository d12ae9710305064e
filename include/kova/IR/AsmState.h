// Resource blobs as the textual form knows them (`resources { key =
// align(N) "0x..." }`); see DialectResourceBlobManager.h.
#ifndef KOVA_IR_ASMSTATE_H
#define KOVA_IR_ASMSTATE_H

#include "kova/IR/DialectResourceBlobManager.h"

#endif  // KOVA_IR_ASMSTATE_H
