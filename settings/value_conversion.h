#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantelo {

/// The conversions of stored texts to the settings' types. A text that does not convert gives
/// nothing, and the caller keeps the value it had.

/// "True" / "False" in any letter case, or a number (0 is False, any other number True).
std::optional<bool> TextToBoolean(const QString& text);
/// A decimal number, blanks around it allowed, a fraction rounded half to even; nothing when it
/// lies outside -32768..32767.
std::optional<int16_t> TextToInt16(const QString& text);
/// As TextToInt16 for the 32-bit range.
std::optional<int32_t> TextToInt32(const QString& text);

/// Removes blanks (spaces) at both ends, and nothing else.
QString TrimBlanks(const QString& text);

/// "True" or "False".
QString BooleanToText(bool value);

} // namespace vantelo
