#pragma once

#include "renderer/CustomCommand.h"
#include "scene/Scene.h"

namespace kiln {

// The scene `tarn` shows until a game's entry script takes over: a vertical
// colour gradient and a few coloured quads turning slowly, drawn with the
// position-colour program, so that a run proves the whole frame path.
class BuiltinScene : public Scene {
public:
    static BuiltinScene* create();

    bool init() override;
    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    float getAngle() const { return _angle; }

protected:
    BuiltinScene() = default;

    void onDraw(const Mat4& transform);

    CustomCommand _customCommand;
    float _angle = 0.0f;
};

} // namespace kiln
