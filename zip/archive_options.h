// Choices where readers of zip archives differ, made once when an archive is opened.
#pragma once

namespace zanth::zip {

struct ArchiveOptions {
    // Of entries that share one name, the one that a lookup finds. A writer that appends to an
    // archive leaves the older entry first and the newer one last.
    enum class Repeated { First, Last };
    Repeated repeated = Repeated::First;
    // Whether data that decodes to its declared size must also match its recorded CRC-32.
    bool check_crc32 = true;
};

} // namespace zanth::zip
