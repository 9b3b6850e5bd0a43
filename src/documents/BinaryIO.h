/*
 * Splits values into bytes by shifting and joins them the same way, so buffers need no alignment.
 * The caller provides 4 bytes for an integer and 8 for a double.
 */
#pragma once
// Little-endian integers and doubles in byte buffers, independent of the host.

#include <cstdint>
#include <cstring>

namespace binio {

inline void PutI32(unsigned char* p, std::int32_t v)
{
    // Unsigned, so negative values shift predictably: -2 becomes 0xFFFFFFFE, stored as FE FF FF
    // FF.
    const auto u = std::uint32_t(v);
    p[0] = std::uint8_t(u);
    p[1] = std::uint8_t(u >> 8);
    p[2] = std::uint8_t(u >> 16);
    p[3] = std::uint8_t(u >> 24);
}

inline std::int32_t GetI32(const unsigned char* p)
{
    return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                        (std::uint32_t(p[3]) << 24));
}

inline void PutF64(unsigned char* p, double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(u >> (8 * i));
}

inline double GetF64(const unsigned char* p)
{
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= std::uint64_t(p[i]) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

} // namespace binio
