// Runs every file given (or found in the folders given) through the fuzz
// target once, in name order: the regression run of the seed corpora, and a
// way to replay one crash file without libFuzzer.
//
// With --walk first, each file is instead cut at every length and run with
// single bytes changed at seeded random places (a quick sweep of a corpus
// under the sanitizers). Before each run the variant is named on standard
// error and its bytes are written to "walk-last-input" in the current folder,
// so the input of a crash is at hand.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const std::vector<char>& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

size_t walk(const std::filesystem::path& file, const std::vector<char>& bytes) {
    size_t runs = 0;
    auto variant = [&](const std::vector<char>& input, const std::string& what) {
        std::fprintf(stderr, "walk %s %s\n", file.filename().c_str(), what.c_str());
        std::ofstream("walk-last-input", std::ios::binary | std::ios::trunc)
            .write(input.data(), static_cast<std::streamsize>(input.size()));
        run(input);
        ++runs;
    };
    for (size_t length = 0; length < bytes.size(); ++length) {
        variant(std::vector<char>(bytes.begin(), bytes.begin() + static_cast<long>(length)),
                "cut " + std::to_string(length));
    }
    std::mt19937 random(static_cast<uint32_t>(bytes.size()));
    const size_t flips = std::min<size_t>(bytes.size() * 2, 4000);
    for (size_t i = 0; i < flips && !bytes.empty(); ++i) {
        std::vector<char> changed = bytes;
        const size_t at = random() % changed.size();
        static const unsigned char kinds[] = {0xFF, 0x20, 0x01, 0x80};
        const unsigned char kind = kinds[random() % 4];
        const bool extreme = random() % 8 == 0;
        changed[at] = extreme ? static_cast<char>(random() % 2 ? 0xFF : 0x00) : static_cast<char>(changed[at] ^ kind);
        variant(changed, "byte " + std::to_string(at) + (extreme ? " set" : " xor " + std::to_string(kind)));
    }
    return runs;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    int first = 1;
    const bool walking = argc > 1 && std::strcmp(argv[1], "--walk") == 0;
    if (walking) {
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
        } else {
            files.push_back(path);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no input files\n");
        return 1;
    }
    size_t runs = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (walking) {
            runs += walk(file, bytes);
        } else {
            run(bytes);
            ++runs;
        }
    }
    std::printf("%zu inputs ran\n", runs);
    return 0;
}
