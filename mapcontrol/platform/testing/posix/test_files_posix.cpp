/*
 * Supplies the POSIX side of SharedWriter over a standard output stream, and the code for a failed
 * read. The constructor reports nothing itself; an open that did not happen shows in is_open.
 */
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "mapcontrol/platform/testing/failing_reads.h"
#include "mapcontrol/platform/testing/test_files.h"

namespace orvane::platform::testing {

// POSIX has no share modes: any stream open for writing will do.
struct SharedWriter::Impl {
  std::ofstream out;
};

SharedWriter::SharedWriter(const std::u16string& path) : m_impl(std::make_unique<Impl>()) {
  // Append mode would create a missing file, so the check limits the writer to existing ones.
  if (std::filesystem::exists(std::filesystem::path(path)))
    m_impl->out.open(std::filesystem::path(path), std::ios::binary | std::ios::app);
}

SharedWriter::~SharedWriter() = default;

bool SharedWriter::is_open() const { return m_impl->out.is_open(); }

bool SharedWriter::Append(std::span<const std::uint8_t> bytes) {
  m_impl->out.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
  // A failed write leaves the stream in a failed state, so this one result covers both the write
  // and the flush.
  return static_cast<bool>(m_impl->out.flush());
}

std::uint32_t ReadFaultCode() { return EIO; }

}  // namespace orvane::platform::testing
