/*
 * A lazily created, process-wide cache that maps each GLProgram pointer to one GLProgramState. The
 * state is built and initialized on its first request and held by a single reference until
 * removeAllGLProgramState or destroying the cache releases it.
 */
#include "renderer/GLProgramStateCache.h"

#include <new>

#include "renderer/GLProgramState.h"

namespace kiln {

namespace {
GLProgramStateCache* s_instance = nullptr;
}

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (!s_instance) {
        s_instance = new (std::nothrow) GLProgramStateCache();
    }
    return s_instance;
}

void GLProgramStateCache::destroyInstance() {
    // The destructor releases every state; resetting the pointer lets the next getInstance build a
    // new cache.
    delete s_instance;
    s_instance = nullptr;
}

GLProgramStateCache::~GLProgramStateCache() { removeAllGLProgramState(); }

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    auto it = _glProgramStates.find(program);
    if (it != _glProgramStates.end()) {
        return it->second;
    }
    auto* state = new (std::nothrow) GLProgramState();
    if (!state) {
        return nullptr;
    }
    state->init(program);
    // The one reference from new is the cache's.
    _glProgramStates.emplace(program, state);
    return state;
}

void GLProgramStateCache::removeAllGLProgramState() {
    for (auto& entry : _glProgramStates) {
        entry.second->release();
    }
    _glProgramStates.clear();
}

} // namespace kiln
