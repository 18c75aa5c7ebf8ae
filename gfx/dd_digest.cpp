/*
 * Collects decision records and detail lines in memory and, on request, writes them to a file with
 * one hash over all records. The free functions forward to a single process-wide Digest, whose
 * level is fixed when it is first used. One lock guards both lists and the dropped count, so any
 * thread may record while another writes the digest out.
 */
#include "gfx/dd_digest.h"

#include "gfx/course_starts.h"
#include "platform/files.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zanth::drawdist {

namespace {

std::atomic<std::uint64_t (*)()> position_source{nullptr};

std::uint64_t play_position() {
    std::uint64_t (*position)() = position_source.load();
    return position != nullptr ? position() : 0;
}

} // namespace

int digest_level_from(const char* text) {
    if (text == nullptr || text[0] == '\0' || std::string_view(text) == "0") return 0;
    return std::string_view(text) == "items" ? 2 : 1;
}

void Digest::record(char kind, std::uint32_t view, std::uint64_t hash, std::string text) {
    if (!on()) return;
    // Built before the lock is taken, so the registered position function never runs under it.
    DigestRecord entry{kind, view, course_starts(), play_position(), hash, std::move(text)};
    std::lock_guard<std::mutex> lock(lock_);
    if (records_.size() >= limit_) {
        ++dropped_;
        return;
    }
    records_.push_back(std::move(entry));
    if (!items()) return;
    // The record stays even when its marker line no longer fits. Both lists add to the same
    // dropped count.
    if (lines_.size() >= limit_) {
        ++dropped_;
        return;
    }
    // The index is the number that write puts in front of the record, so the first record leaves
    // "-- 0" and the lines after a marker can be matched to it.
    lines_.push_back("-- " + std::to_string(records_.size() - 1));
}

void Digest::line(std::string text) {
    if (!items()) return;
    std::lock_guard<std::mutex> lock(lock_);
    if (lines_.size() >= limit_) {
        ++dropped_;
        return;
    }
    lines_.push_back(std::move(text));
}

std::string Digest::write(const std::string& path) const {
    if (!on()) return "off";
    std::string contents;
    DigestHash overall;
    std::size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        count = records_.size();
        for (std::size_t i = 0; i < records_.size(); ++i) {
            const DigestRecord& r = records_[i];
            // Even with every number at its widest the head takes 106 characters. The text has no
            // length limit, so it is appended separately.
            char head[128];
            std::snprintf(head, sizeof head, "%zu %c gen=%" PRIu64 " pos=%" PRIu64 " view=%u %016" PRIx64 " ",
                          i, r.kind, r.gen, r.pos, r.view, r.hash);
            contents += head;
            contents += r.text;
            contents += '\n';
            // The hash depends on the order of the records but leaves out the detail lines and the
            // dropped count, so the same records give the same hash at level 1 and level 2.
            overall.add(std::uint64_t{static_cast<unsigned char>(r.kind)})
                .add(std::uint64_t{r.view})
                .add(r.gen)
                .add(r.pos)
                .add(r.hash)
                .add(r.text);
        }
        for (const std::string& l : lines_) {
            contents += l;
            contents += '\n';
        }
        if (dropped_ > 0) contents += "dropped " + std::to_string(dropped_) + "\n";
    }
    // The lock is already released here, so recording threads do not wait for the disk.
    if (!platform::replace_file(path, contents)) return "err cannot write " + path;
    char result[64];
    std::snprintf(result, sizeof result, "records=%zu hash=%016" PRIx64, count, overall.value());
    return result;
}

std::vector<DigestRecord> Digest::records() const {
    std::lock_guard<std::mutex> lock(lock_);
    return records_;
}

std::vector<std::string> Digest::lines() const {
    std::lock_guard<std::mutex> lock(lock_);
    return lines_;
}

Digest& digest() {
    // The environment is read once, on the first call; changing the variable later has no effect.
    static Digest process_digest(digest_level_from(std::getenv("ZANTH_DD_DIGEST")));
    return process_digest;
}

int digest_level() {
    return digest().level();
}

bool digest_on() {
    return digest().on();
}

bool digest_items() {
    return digest().items();
}

void digest_record(char kind, std::uint32_t view, std::uint64_t hash, std::string text) {
    digest().record(kind, view, hash, std::move(text));
}

void digest_line(std::string line) {
    digest().line(std::move(line));
}

std::string write_digest(const std::string& path) {
    return digest().write(path);
}

void set_position_source(std::uint64_t (*position)()) {
    position_source.store(position);
}

} // namespace zanth::drawdist
