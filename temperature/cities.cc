// The cities of one city file.
#include "temperature/cities.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "common/hugepages.h"

namespace nms::varmik {

Cities::Cities(int count) : n(count), x(count), y(count), t(count) {
  const std::size_t bytes = static_cast<std::size_t>(count > 0 ? count : 1) * kNameRecordSize;
  // Reserving first lets the huge-page advice reach the storage before resize writes the NULs into
  // its pages; the resize fits the reserved capacity, so the buffer does not move.
  records_.reserve(bytes);
  nms::common::AdviseHugePages(records_.data(), bytes);
  records_.resize(bytes);
  names = reinterpret_cast<NameTable>(records_.data());
}

std::string Cities::Name(int i) const {
  return std::string(names[i], strnlen(names[i], kNameRecordSize));
}

}  // namespace nms::varmik
