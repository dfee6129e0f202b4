// The desktop's trash (the freedesktop.org trash, through GIO): a file moved there can be
// restored by the user, which is how the program "deletes" files that were the user's.
#pragma once

#include <filesystem>

namespace wf {

// Moves the file to the trash; false (and the file stays where it is) when that cannot be done,
// for example on a file system without a trash folder.
bool moveToTrash(const std::filesystem::path& file);

}  // namespace wf
