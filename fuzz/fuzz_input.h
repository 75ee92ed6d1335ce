#pragma once
// Reads typed values off a fuzz input; past its end every read is 0.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace orvane::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool empty() const { return m_pos >= m_size; }
  std::size_t remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }

  std::uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
  std::uint32_t U32() { return U16() | (static_cast<std::uint32_t>(U16()) << 16); }
  std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t S32() { return static_cast<std::int32_t>(U32()); }

  // Up to `maxLength` characters drawn from a small alphabet of file-name
  // characters, so that no input names a path outside the current folder.
  std::u16string Name(std::size_t maxLength) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789._- ";
    const std::size_t length = U8() % (maxLength + 1);
    std::u16string s;
    for (std::size_t i = 0; i < length; ++i) s.push_back(kAlphabet[U8() % (sizeof kAlphabet - 1)]);
    return s;
  }

  // The next `count` bytes (fewer at the end).
  std::string Bytes(std::size_t count) {
    const std::size_t n = count < remaining() ? count : remaining();
    std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return s;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace orvane::fuzz
