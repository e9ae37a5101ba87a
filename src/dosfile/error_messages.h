// The messages of the error numbers that the DOS file services record.
#pragma once

#include <cstdint>
#include <string_view>

namespace drk {

// The text of an error number: plain ASCII, at most 31 characters. Numbers from 128 up, taken
// as unsigned 16-bit values (so every negative number too), are read as 127; a number without
// a message of its own, 0 among them, gives "Undefined error".
std::string_view ErrorMessage(int16_t number);

}  // namespace drk
