// Builds the two compliance tables of TosaProfileCompliance from their
// constant rows (ProfileComplianceTable.cpp, ExtensionComplianceTable.cpp):
// each run of entry rows is decoded once and given to every operation named
// by the KEYS row above it.

#include "tosa-transforms/TosaProfileCompliance.h"

#include "ComplianceTableRows.h"

#include "kova/Dialect/Tosa/TosaTypes.h"
#include "kova/IR/BuiltinTypes.h"

using namespace tosa_compliance;

namespace {

/// The TypeInfo of every type code.
struct TypeInfoTable {
  TypeInfo infos[numTypeCodes];
};

TypeInfoTable getTypeInfoTable() {
  using kova::TypeID;
  TypeInfoTable table = {{
#define TOSA_ELEMENT_TYPE(code, spelling, TypeClass, width) {TypeID::get<TypeClass>(), width},
#include "kova/Dialect/Tosa/TosaElementTypes.def"
  }};
  return table;
}

// Walks the byte code front to back, trusting the counts it holds. For example, "P1, any of; 1.0:
// (i8, i8)" is stored as 1, 1, 1, 1, 0, 2, 2, 2: one requirement of value 1, any of, one tuple,
// version 0, length 2, then code 2 twice. The array may be longer than that, but its unused tail
// is not read.
template <typename T>
OpComplianceInfo<T> decodeEntry(const EntryCode *code, const TypeInfoTable &types) {
  OpComplianceInfo<T> info;
  unsigned numRequirements = *code++;
  info.requirements.reserve(numRequirements);
  for (unsigned i = 0; i < numRequirements; ++i)
    info.requirements.push_back(static_cast<T>(*code++));
  info.combination = static_cast<ModeCombination>(*code++);
  unsigned numSignatures = *code++;
  info.signatures.reserve(numSignatures);
  for (unsigned i = 0; i < numSignatures; ++i) {
    auto &signature = info.signatures.emplace_back();
    signature.second = static_cast<kova::tosa::SpecificationVersion>(*code++);
    unsigned length = *code++;
    signature.first.reserve(length);
    for (unsigned j = 0; j < length; ++j)
      signature.first.push_back(types.infos[*code++]);
  }
  return info;
}

template <typename T>
void buildTable(ruda::ArrayRef<Row> rows, const TypeInfoTable &types,
                TosaProfileCompliance::ComplianceMap<T> &table) {
  // Entry rows carry a numKeys of 0, so this sum counts just the operation names.
  size_t numKeys = 0;
  for (const Row &row : rows)
    numKeys += row.numKeys;
  table.reserve(numKeys);

  size_t i = 0;
  // Each round takes one KEYS row and the entry rows up to the next one, so the rows have to start
  // with a KEYS row. A KEYS row directly followed by another gives its names an empty entry list.
  while (i < rows.size()) {
    const Row &block = rows[i++];
    size_t first = i;
    while (i < rows.size() && !rows[i].keys)
      ++i;
    ruda::SmallVector<OpComplianceInfo<T>> entries;
    entries.reserve(i - first);
    for (size_t j = first; j < i; ++j)
      entries.push_back(decodeEntry<T>(rows[j].entry, types));
    // A name already present keeps its entries (no name is listed twice).
    for (size_t k = 0; k < block.numKeys; ++k) {
      std::string key(block.keys[k]);
      // Only the last name may take the vector by move; the names before it still need it intact
      // and get copies.
      if (k + 1 == block.numKeys)
        table.try_emplace(std::move(key), std::move(entries));
      else
        table.try_emplace(std::move(key), entries);
    }
  }
}

}  // namespace

TosaProfileCompliance::TosaProfileCompliance() {
  TypeInfoTable types = getTypeInfoTable();
  buildTable<kova::tosa::Profile>(getProfileRows(), types, profileTable);
  buildTable<kova::tosa::Extension>(getExtensionRows(), types, extensionTable);
  indexClasses();
}
