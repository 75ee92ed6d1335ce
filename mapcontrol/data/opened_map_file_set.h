#pragma once
// What one composition reads of the client: the bytes of the six files of a
// map file set and the map number's two difference lists.

#include <memory>
#include <utility>
#include <vector>

#include "mapcontrol/data/difference_list.h"
#include "mapcontrol/data/map_file_bytes.h"
#include "mapcontrol/data/map_file_source.h"

namespace orvane {

// The six files of one map number, opened and mapped for one composition,
// and the map number's two difference lists. The files are released when
// the set is destroyed; the lists belong to the ClientFiles that opened it,
// which must not change while the set lives.
class OpenedMapFileSet {
 public:
  // `bytes` stays valid while `held` lives; the lists must outlive the set.
  OpenedMapFileSet(MapFileBytes bytes, const DifferenceList& mapDifferences,
                   const DifferenceList& staticsDifferences,
                   std::vector<std::unique_ptr<HeldBytes>> held = {})
      : m_bytes(std::move(bytes)), m_mapDifferences(&mapDifferences),
        m_staticsDifferences(&staticsDifferences), m_held(std::move(held)) {}
  OpenedMapFileSet(OpenedMapFileSet&&) noexcept = default;
  OpenedMapFileSet& operator=(OpenedMapFileSet&&) noexcept = default;
  ~OpenedMapFileSet() = default;

  // The bytes of the six files; a difference file that could not be opened
  // holds none.
  const MapFileBytes& bytes() const { return m_bytes; }
  const DifferenceList& mapDifferences() const { return *m_mapDifferences; }
  const DifferenceList& staticsDifferences() const { return *m_staticsDifferences; }

 private:
  MapFileBytes m_bytes;
  const DifferenceList* m_mapDifferences;
  const DifferenceList* m_staticsDifferences;
  std::vector<std::unique_ptr<HeldBytes>> m_held;
};

}  // namespace orvane
