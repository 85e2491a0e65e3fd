#pragma once

#include <cstdint>
#include <string>

namespace dragonBones {

// Bones looked at by searches by name and by walks up the bone tree, in
// skeleton data and in armatures, since the program started. Tests bound
// the work of loading and building with it: a long chain of bones must not
// cost the square of its length. The runtime runs on one thread.
class BoneVisitCounter {
public:
    static std::uint64_t total() { return s_total; }
    static void add(std::uint64_t visits) { s_total += visits; }

    // The first bone of `bones` named `name` (null when none is), counting
    // the bones looked at.
    template <typename List>
    static typename List::value_type findByName(const List& bones, const std::string& name) {
        std::uint64_t visits = 0;
        for (auto* bone : bones) {
            ++visits;
            if (bone->name == name) {
                add(visits);
                return bone;
            }
        }
        add(visits);
        return nullptr;
    }

private:
    static std::uint64_t s_total;
};

} // namespace dragonBones
