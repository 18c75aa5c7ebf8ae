// The rows of the project's own edition data, which the demo ROMs are built from.
#pragma once

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace zanth::demo_test {

struct Edition {
    std::string short_id;
    std::string header_name;
    std::string game_code;
    uint32_t revision = 0;
    uint32_t rom_size = 0;
    std::string code_class;
    uint32_t boot_entry = 0, main_size = 0, main_rom = 0, chunk_table = 0;
};

inline void PrintTo(const Edition& e, std::ostream* os) {
    *os << e.short_id;
}

// Reads the table anew on each call; if the file cannot be opened, the list is empty.
inline std::vector<Edition> demo_editions() {
    std::ifstream in(std::string(ZANTH_SOURCE_DIR) + "/resources/editions/editions.tsv");
    std::vector<Edition> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("short_id\t", 0) == 0) continue;
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string v; std::getline(fields, v, '\t');) f.push_back(v);
        // The last field used is f[18]. An empty last column yields no field from getline, so a
        // row of 20 columns that ends in a tab counts 19 and is left out.
        if (f.size() < 20) continue;
        // Base 0 takes both 0x1000 and 4096; text that does not start with a number throws.
        const auto number = [](const std::string& v) {
            return static_cast<uint32_t>(std::stoul(v, nullptr, 0));
        };
        // The values follow the order of Edition's members.
        rows.push_back({f[0], f[3], f[5], number(f[6]), number(f[10]), f[11], number(f[14]), number(f[16]),
                        number(f[17]), number(f[18])});
    }
    return rows;
}

} // namespace zanth::demo_test
