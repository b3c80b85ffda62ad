#pragma once

#include <cstdint>

namespace korrin::audio {

/// The 16-bit sample of companding code `code` (the 256-entry expansion table).
std::int16_t expandCode(std::uint8_t code);
/// The companding code of a 16-bit sample (the 8192-entry compression table, indexed by the
/// sample as an unsigned 16-bit number shifted right by 3).
std::uint8_t compressSample(std::int16_t sample);

/// An 8-bit sample (unsigned, 128 = silence) as the 16-bit sample the speech codec takes.
std::int16_t sample8To16(std::uint8_t sample);
/// A 16-bit sample of the speech codec as an 8-bit sample.
std::uint8_t sample16To8(std::int16_t sample);

} // namespace korrin::audio
