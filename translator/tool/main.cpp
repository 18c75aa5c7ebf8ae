// N64Vexil: translates a game's MIPS code into the C sources of its game library. The one argument is
// the class recipe's configuration file; see RECIPES.md for its format.
#include "translator/tool/module_sources.h"
#include "translator/tool/recipe.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

namespace {

// Returns the exit status 1, so a caller can report and leave in one statement.
int fail(const std::string& message) {
    fmt::print(stderr, "[N64Vexil] error: {}\n", message);
    return 1;
}

// Returns 2 for a wrong argument count, 1 for a failed step and 0 on success. Each step needs the
// result of the one before, so the first failure ends the run, and sources are written only after
// generation has succeeded.
int run(int argc, char** argv) {
    if (argc != 2) {
        fmt::print(stderr, "usage: N64Vexil <recipe configuration, e.g. zanth1.host.toml>\n");
        return 2;
    }
    N64Vexil::recipe::Recipe recipe;
    std::string error;
    if (!N64Vexil::recipe::load_recipe(argv[1], recipe, error)) return fail(error);

    std::ifstream in(recipe.code_blob, std::ios::binary);
    if (!in) return fail("cannot read the code blob " + recipe.code_blob.string());
    // Stream buffer iterators copy every byte, including those that formatted input would skip as
    // whitespace.
    const std::vector<uint8_t> blob{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fmt::print("[N64Vexil] {} sections, {} functions, code blob of {} bytes\n", recipe.sections.size(),
               recipe.functions.size(), blob.size());
    // Makes the summary visible before translation starts, even when standard output is buffered.
    std::fflush(stdout);

    N64Vexil::recipe::ModuleSources sources;
    if (!N64Vexil::recipe::generate_module_sources(recipe, blob, sources, error)) return fail(error);
    if (!N64Vexil::recipe::write_module_sources(recipe.output_folder, sources, error)) return fail(error);
    fmt::print(
        "[N64Vexil] translated {} functions ({} more for calls into the middle of one), {} replaced by the "
        "host; {} files in {}\n",
        sources.translated, sources.static_functions, sources.host_functions, sources.files.size(),
        recipe.output_folder.string());
    return 0;
}

} // namespace

// An exception derived from std::exception ends like an ordinary failure, with its message on
// standard error and status 1.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
