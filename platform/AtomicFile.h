// Writing a whole file so that a crash or a full disk never leaves half of it: the bytes go to
// a temporary file in the same folder, are flushed to disk and renamed over the file.
#pragma once

#include <string>
#include <string_view>

namespace svx {

// False with errno kept when any step fails; the previous file is then untouched and no
// temporary file is left. A symbolic link keeps pointing at the file it named, which is
// replaced; an existing file keeps its permissions, a new one gets them from the umask.
// The temporary file stays locked while it is written; a save killed meanwhile leaves it
// behind, and the next save to the same file removes such leftovers of this user.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace svx
