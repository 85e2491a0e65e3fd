#pragma once

#include <unordered_map>

namespace kiln {

class GLProgram;
class GLProgramState;

// One shared program state per program; the states live until the cache is
// destroyed.
class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    static void destroyInstance();

    GLProgramState* getGLProgramState(GLProgram* program);
    void removeAllGLProgramState();

    ~GLProgramStateCache();

protected:
    GLProgramStateCache() = default;

    // Retains each state it stores.
    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

} // namespace kiln
