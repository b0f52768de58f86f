#include "engine/render/gl/GlFunctions.h"

#if defined(SB_GL_STATIC)
#include <GLES3/gl3.h>
#endif

namespace eng::gl {

GlFunctions& GL() {
    static GlFunctions table;
    return table;
}

bool GlFunctions::Load(GetProcAddress loader, std::string* missing) {
    loaded = false;
#if defined(SB_GL_STATIC)
    (void)loader;
    (void)missing;
#define SB_GL_BIND(ret, name, params) name = &::gl##name;
    SB_GL_FUNCTION_LIST(SB_GL_BIND)
#undef SB_GL_BIND
    loaded = true;
#else
    if (!loader) {
        if (missing) *missing = "(no loader)";
        return false;
    }
    bool ok = true;
    // Function pointers from the loader are cast through the table's own types.
#define SB_GL_LOAD(ret, name, params)                                                                                  \
    name = reinterpret_cast<ret(*) params>(loader("gl" #name));                                                        \
    if (!name && ok) {                                                                                                 \
        ok = false;                                                                                                    \
        if (missing) *missing = "gl" #name;                                                                            \
    }
    SB_GL_FUNCTION_LIST(SB_GL_LOAD)
#undef SB_GL_LOAD
    loaded = ok;
#endif
    return loaded;
}

} // namespace eng::gl
