/*
 * Declares the static entry points that build and refresh a bone's display nodes, each taking the
 * bone, its decorative entry and, for the add calls, a display record. There are generic calls
 * plus one set for each kind: sprite, armature and particle. DisplayManager calls the generic
 * createDisplay for each record while rebuilding its list. It calls the generic addDisplay when a
 * record is added, and initSpriteDisplay when a ready skin node is added.
 */
#pragma once

#include <string>

namespace kiln {
class ParticleSystemQuad;
}

namespace kilnstudio {

class Bone;
class DecorativeDisplay;
class DisplayData;
class Skin;

// Makes the node of each kind of display record and keeps the shown node in
// step with its bone.
class DisplayFactory {
public:
    static void addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void updateDisplay(Bone* bone, float dt, bool dirty);

    static void addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    // Takes an existing skin and its display name; DisplayManager calls it before setting the
    // entry's new record, while the entry still holds its previous one.
    static void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay,
                                  const std::string& displayName, Skin* skin);

    static void addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay);

    static void addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void updateParticleDisplay(Bone* bone, kiln::ParticleSystemQuad* particleSystem, float dt);
};

} // namespace kilnstudio
