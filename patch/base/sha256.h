// SHA-256 (FIPS 180-4) of bytes in memory: the trace record names media and CFG content by it.
// Our own compact implementation, since neither edition links a crypto library.
#ifndef PATCH_BASE_SHA256_H
#define PATCH_BASE_SHA256_H

#include <array>
#include <cstdint>
#include <span>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::span<const uint8_t> bytes);

// The digest as 64 lower-case hex digits.
std::string Sha256Hex(const Sha256Digest& digest);

#endif  // PATCH_BASE_SHA256_H
