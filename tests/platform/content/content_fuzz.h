// tests/platform/content/content_fuzz.h
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace content_fuzz {

// Every .json file of a content folder by its path inside it.
using FileSet = std::map<std::string, std::string>;

FileSet read_content(const std::filesystem::path& dir);

// A small, seeded generator of its own, so a seed means the same mutations
// with every standard library.
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : m_state(seed)
    {
    }
    std::uint64_t next();
    // Uniform in [0, n); 0 when n is 0.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    std::uint64_t m_state;
};

// One seeded change to one file: what was done, for the report.
struct Mutation {
    std::string file;
    std::string what;
};

// Applies one to three mutations to a copy of the set: byte flips,
// truncation, deleted or duplicated text and keys, wrong kinds, huge and
// negative numbers, bad references, bad template parameters and overrides.
std::vector<Mutation> mutate(FileSet& files, Rng& rng);

// Whether a content error starts "<file>.json:<line>:".
bool names_file_and_line(const std::string& error);

// The set of case `index` of a run: each case has a seed of its own, so one
// case can be replayed without the ones before it.
std::uint64_t case_seed(std::uint64_t run_seed, std::uint64_t index);

struct CaseResult {
    bool accepted = false; // the mutated content still validates
    std::vector<std::string> unnamed; // errors without "file:line:"
};

// Writes the set into `dir` (only the files that differ from `on_disk`,
// which then matches) and runs the loader and validate over it.
CaseResult check(const FileSet& files, const std::filesystem::path& dir, FileSet& on_disk);

} // namespace content_fuzz
