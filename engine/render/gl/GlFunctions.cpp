/*
 * Fills two tables of GL entry points: one with the driver's functions, one with small counting
 * steps that the engine calls. A call through GL() lands in Counted::Call, which raises that
 * function's counter and passes the arguments on to the driver table. Load fills the driver table
 * first and sets the counting steps only once every function was found.
 */
#include "engine/render/gl/GlFunctions.h"
#include <numeric>

#if defined(SB_GL_STATIC)
#include <GLES3/gl3.h>
#endif

namespace eng::gl {

namespace {

// Both tables hold only pointers and counts, so they are set before any code runs.
GlFunctions table;  // what the engine calls: the counting steps
GlFunctions driver; // the driver's own functions behind them

// The member pointer picks the driver function and the id picks the counter; the specialisation
// below splits the signature so that Call has exactly the same one.
template <auto Member, int Id, class Fn>
struct Counted;

template <auto Member, int Id, class R, class... A>
struct Counted<Member, Id, R (*)(A...)> {
    static R Call(A... args) {
        ++table.calls[static_cast<size_t>(Id)];
        return (driver.*Member)(args...);
    }
};

} // namespace

GlFunctions& GL() { return table; }

bool GlFunctions::Load(GetProcAddress loader, std::string* missing) {
    loaded = false;
#if defined(SB_GL_STATIC)
    (void)loader;
    (void)missing;
#define SB_GL_BIND(ret, name, params) driver.name = &::gl##name;
    SB_GL_FUNCTION_LIST(SB_GL_BIND)
#undef SB_GL_BIND
    const bool ok = true;
#else
    if (!loader) {
        if (missing) *missing = "(no loader)";
        return false;
    }
    bool ok = true;
    // Function pointers from the loader are cast through the table's own types.
#define SB_GL_LOAD(ret, name, params)                                                                                  \
    driver.name = reinterpret_cast<ret(*) params>(loader("gl" #name));                                                 \
    if (!driver.name && ok) {                                                                                          \
        ok = false;                                                                                                    \
        if (missing) *missing = "gl" #name;                                                                            \
    }
    // The list runs on after a missing name, but ok is already false by then, so `missing` keeps
    // the first one.
    SB_GL_FUNCTION_LIST(SB_GL_LOAD)
#undef SB_GL_LOAD
#endif
    if (!ok) return false;
#define SB_GL_ROUTE(ret, name, params)                                                                                 \
    name = &Counted<&GlFunctions::name, static_cast<int>(GlFunctionId::name), ret(*) params>::Call;
    // Each member gets its own instantiation of Call, with its place in the list fixed at compile
    // time.
    SB_GL_FUNCTION_LIST(SB_GL_ROUTE)
#undef SB_GL_ROUTE
    loaded = true;
    return loaded;
}

uint64_t GlFunctions::TotalCalls() const { return std::accumulate(calls.begin(), calls.end(), uint64_t{0}); }

const char* GlFunctions::FunctionName(GlFunctionId id) {
    static constexpr const char* kNames[] = {
#define SB_GL_NAME(ret, name, params) "gl" #name,
        SB_GL_FUNCTION_LIST(SB_GL_NAME)
#undef SB_GL_NAME
    };
    // The cast keeps whatever number the caller forced into the enum, so both ends are checked
    // before indexing.
    const int i = static_cast<int>(id);
    return i >= 0 && i < kGlFunctionCount ? kNames[i] : "?";
}

} // namespace eng::gl
