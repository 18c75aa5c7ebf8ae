// "--blob-hash" and "--dump-blob".
#include "firstrun/blob_commands.h"

#include "firstrun/code_blob.h"

namespace zanth::firstrun {

int blob_hash_command(const VersionInfo* edition, const std::string& report_text,
                      const std::filesystem::path& rom_path, const std::filesystem::path& dump_path,
                      std::ostream& out, std::ostream& err) {
    // A null edition must end here, since the blob calls below dereference it.
    if (edition == nullptr) {
        err << "[zanth] --blob-hash: " << report_text << "\n" << std::flush;
        return 3;
    }
    std::string hex, error;
    if (!code_blob_hash(*edition, rom_path, hex, error)) {
        err << "[zanth] --blob-hash: " << error << "\n" << std::flush;
        return 3;
    }
    // The digest line waits for the dump: when writing fails, out stays empty and the status is 3.
    // Each of the two calls reads the ROM and unpacks the blob on its own.
    if (!dump_path.empty() && !dump_code_blob(*edition, rom_path, dump_path, error)) {
        err << "[zanth] " << error << "\n" << std::flush;
        return 3;
    }
    out << hex << " " << edition->short_id << " " << edition->code_class << "\n" << std::flush;
    return 0;
}

} // namespace zanth::firstrun
