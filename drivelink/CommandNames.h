// The command codes of drivelink/Protocol.h by name, for people reading the wire: the wire
// log shows the code of every record with the name it has in the code.
#pragma once

#include <cstdint>
#include <string>

namespace svx::cmd {

// The code's name without its "k" ("Identity", "Login2"); a code of a numbered range carries
// its number ("Record 12", "TraceSample 3"). Empty for a code without a name.
std::string Name(uint16_t code);

} // namespace svx::cmd
