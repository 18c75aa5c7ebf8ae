/*
 * Writes one comma-separated text line per audio buffer, and does nothing while no file is open.
 */
#include "runtime/audio_csv_log.h"

#include "platform/files.h"

namespace zanth::audio {

AudioCsvLog::~AudioCsvLog() {
    close();
}

bool AudioCsvLog::open(const std::filesystem::path& path) {
    // A second open must not leak the earlier file's handle.
    close();
    file_ = platform::open_file(path, "w");
    if (!file_) return false;
    first_line_ = true;
    std::fputs(audio_csv_header, file_);
    return true;
}

void AudioCsvLog::write(const AudioCsvLine& line) {
    if (!file_) return;
    // The first line sets time zero, so it reads 0.000; one 1,500,000 ns later reads 1.500.
    if (first_line_) {
        t0_ns_ = line.now_ns;
        first_line_ = false;
    }
    const double t_ms = static_cast<double>(line.now_ns - t0_ns_) / 1e9 * 1000.0;
    std::fprintf(file_, "%.3f,%.0f,%zu,%llu,%d,%d,%llu,%llu\n", t_ms, line.queued_before, line.frames,
                 static_cast<unsigned long long>(line.peak), line.first_l, line.last_l,
                 static_cast<unsigned long long>(line.underruns),
                 static_cast<unsigned long long>(line.starved_frames));
}

void AudioCsvLog::close() {
    if (file_) std::fclose(file_);
    // The null pointer makes a repeated close harmless, as when the destructor follows one.
    file_ = nullptr;
}

} // namespace zanth::audio
