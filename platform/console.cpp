/*
 * Tests a standard descriptor by querying the kernel, without reading from it or writing to it.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace zanth::platform {

void setup_console() {}

bool std_handle_usable(int descriptor) {
    // F_GETFD changes nothing and fails on a closed descriptor.
    if (fcntl(descriptor, F_GETFD) == -1) return false;
    struct stat info {};
    if (fstat(descriptor, &info) != 0) return false;
    const mode_t type = info.st_mode & S_IFMT;
    return type == S_IFREG || type == S_IFCHR || type == S_IFIFO || type == S_IFSOCK || type == S_IFDIR ||
           type == S_IFBLK;
}

} // namespace zanth::platform
