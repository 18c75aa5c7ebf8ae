// Outcomes of opening a zip archive and of reading one of its entries. The reader reports through
// these and never throws.
#pragma once

namespace zanth::zip {

enum class OpenStatus {
    Ok,
    FileError,  // the file cannot be opened, or is no regular file
    InvalidZip, // no end record, or a central directory this reader cannot use
};

enum class ReadStatus {
    Ok,
    Unsupported, // encrypted, or stored with a method other than stored, deflate or Zstandard
    TooLarge,    // the declared size exceeds the caller's limit or buffer
    Corrupt,     // damaged: bad local header or data, data that decodes to more or fewer bytes than
                 // declared, or a wrong CRC-32 where it is checked
    ReadFailed,  // the file could not be read
    OutOfMemory,
};

} // namespace zanth::zip
