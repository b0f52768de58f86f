/*
 * Draws meshes with materials through GL and keeps a GPU copy of each mesh and texture, found by
 * uid and refreshed when its version changes. A scene frame runs BeginFrame, then BeginPass, Draw
 * and EndPass for each pass, then EndFrame; immediate drawing goes through SetRenderTarget,
 * ClearColor and DrawMeshNow. Both ways of drawing meet in Submit, which prepares the mesh,
 * program, uniforms and state. The setters remember the last GL state and skip repeats, so GL
 * calls made outside them must be followed by InvalidateState. Meshes that stop changing move into
 * shared buffers called arenas.
 */
#include "engine/render/gl/GlRenderBackend.h"
#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GlFunctions.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace eng {

using namespace gl;

// The strides and offsets below rely on this packing: position, uv and colour together take 12 + 8
// + 16 = 36 bytes.
static_assert(sizeof(Vec3) == 12 && sizeof(Vec2) == 8 && sizeof(Color) == 16, "vertex arrays are uploaded as they are");

GlRenderBackend* GlRenderBackend::active = nullptr;

namespace {
// SetUniforms compares against this id to let a draw's own texture take the main texture slot.
const int kMainTexId = Shader::PropertyToID("_MainTex");
constexpr int kMaxReports = 8;

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(float v) { return static_cast<int>(std::lround(v)); }
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
} // namespace

namespace {

constexpr size_t kSpareEntries = 1024; // beyond this, entries of destroyed objects are freed
// A mesh unchanged this many frames joins an arena (the growing strokes and
// their batches change every frame and keep their own buffers).
constexpr uint64_t kSettleFrames = 30;
// At 36 bytes a vertex and 4 bytes an index, an arena reserves 2.25 MiB for vertices and 1 MiB for
// indices when it is made.
constexpr uint32_t kArenaVertices = 1u << 16;
constexpr uint32_t kArenaIndices = 1u << 18;

// Adds an empty entry under the uid, taking a spare map node when there is one so that no new node
// has to be allocated. The caller must have checked that the uid is absent.
template <class Map>
typename Map::iterator AddEntry(Map& map, std::vector<typename Map::node_type>& spare, uint64_t uid) {
    if (spare.empty()) return map.emplace(uid, typename Map::mapped_type{}).first;
    typename Map::node_type node = std::move(spare.back());
    spare.pop_back();
    // The key can be changed because the node is outside the map. The value is reset too, so
    // nothing of the previous owner is left in it.
    node.key() = uid;
    node.mapped() = {};
    return map.insert(std::move(node)).position;
}

// Takes the entry out of the map and keeps its node for AddEntry, up to the limit. It releases no
// GL objects, so the caller must free those first.
template <class Map>
void RemoveEntry(Map& map, std::vector<typename Map::node_type>& spare, typename Map::iterator it) {
    if (spare.size() < kSpareEntries) spare.push_back(map.extract(it));
    else map.erase(it);
}

} // namespace

// Reserves room for the containers and makes no GL call, so a backend can be constructed before a
// context exists.
GlRenderBackend::GlRenderBackend() {
    stencilMarked.reserve(64);
    arenas.reserve(16);
    arenaIndices.reserve(1u << 15);
    vertexScratch.reserve((1u << 14) * (sizeof(Vec3) + sizeof(Vec2) + sizeof(Color)));
    meshes.reserve(512);
    textures.reserve(128);
    spareMeshes.reserve(kSpareEntries);
    spareTextures.reserve(kSpareEntries);
}

GlRenderBackend::~GlRenderBackend() {
    if (active == this) {
        active = nullptr;
        // Cleared only when it is still this class's function, so a hook that someone else has
        // installed since stays in place.
        if (Mesh::destroyHook == &OnMeshDestroyed) Mesh::destroyHook = nullptr;
        if (Texture::destroyHook == &OnTextureDestroyed) Texture::destroyHook = nullptr;
    }
    if (!initialized || !GL().IsLoaded()) return;
    for (auto& [uid, m] : meshes) FreeMesh(m);
    for (auto& [uid, t] : textures) FreeTexture(t);
    // Comes after the meshes, because FreeMesh still looks up the arena of a settled mesh to lower
    // its live count.
    FreeArenas();
    meshes.clear();
    textures.clear();
    shaders.Clear();
    if (whiteTexture) GL().DeleteTextures(1, &whiteTexture);
}

bool GlRenderBackend::Initialize(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!GL().IsLoaded()) return fail("GL entry points are not loaded");
    auto& f = GL();
    // The counters run from process start, so this copy keeps calls made before now out of the
    // first frame's figure.
    callsAtFrameEnd = f.calls;
    const GLubyte* renderer = f.GetString(RENDERER);
    const GLubyte* version = f.GetString(VERSION);
    // GL returns null strings when no context is current on this thread.
    if (!renderer || !version) return fail("no current GL context");
    deviceName = reinterpret_cast<const char*>(renderer);
    Application::SetGraphicsDeviceName(deviceName);

    // A single white texel stands in wherever a sampler has no texture to read, so that sampler
    // returns 1 in every channel.
    f.GenTextures(1, &whiteTexture);
    f.ActiveTexture(TEXTURE0);
    f.BindTexture(TEXTURE_2D, whiteTexture);
    const uint8_t white[4] = {255, 255, 255, 255};
    f.PixelStorei(UNPACK_ALIGNMENT, 1);
    f.TexImage2D(TEXTURE_2D, 0, static_cast<GLint>(RGBA8), 1, 1, 0, RGBA, UNSIGNED_BYTE, white);
    f.TexParameteri(TEXTURE_2D, TEXTURE_MIN_FILTER, static_cast<GLint>(NEAREST));
    f.TexParameteri(TEXTURE_2D, TEXTURE_MAG_FILTER, static_cast<GLint>(NEAREST));
    // Must be set before the next call, since InvalidateState returns at once on an uninitialised
    // backend.
    initialized = true;
    InvalidateState();

    // The fallback program must exist, or nothing at all could be drawn.
    if (!shaders.Resolve(Shader::Find("Sprite"))) {
        initialized = false;
        return fail("the built-in Sprite shader does not compile");
    }
    // Building the Sprite program bound it behind the cache's back, so the cached name is dropped.
    boundProgram = kUnknown;

    // Reached only on success, so a first Initialize that fails installs no hooks.
    active = this;
    Mesh::destroyHook = &OnMeshDestroyed;
    Texture::destroyHook = &OnTextureDestroyed;
    Log::Info(std::string("Renderer: ") + deviceName + " (" + reinterpret_cast<const char*>(version) + ")");
    return true;
}

// Forgets what GL is believed to hold and sets the fixed state again. The cached values become
// ones that no real state has, such as -1 for an on/off switch, so the next call of each setter
// reaches GL. Call it after other code has used the context.
void GlRenderBackend::InvalidateState() {
    if (!initialized) return;
    auto& f = GL();
    boundFramebuffer = kUnknown;
    boundProgram = kUnknown;
    boundVao = kUnknown;
    activeUnit = -1;
    boundTextures.fill(kUnknown);
    blendState = -1;
    blendOn = -1;
    stencilState = -1;
    stencilOn = -1;
    scissorOn = -1;
    for (int& v : viewport) v = -1;
    for (int& v : scissorBox) v = -1;
    clearColorKnown = false;
    stencilMarked.clear();
    // What the screen's stencil holds is unknown at this point, so it counts as marked and its
    // next pass clears it.
    stencilMarked.push_back(screenFramebuffer);
    f.Disable(DEPTH_TEST);
    f.Disable(CULL_FACE);
    f.Disable(SCISSOR_TEST);
    f.Disable(DITHER); // keeps pixels the same on every run and driver setting
    f.ColorMask(kTrue, kTrue, kTrue, kTrue);
    f.StencilMask(0xFF);
    f.ClearStencil(0);
    f.BlendEquation(FUNC_ADD);
    f.PixelStorei(UNPACK_ALIGNMENT, 1);
    f.PixelStorei(PACK_ALIGNMENT, 1);
    // What a mesh without texture coordinates or colours reads.
    f.VertexAttrib4f(1, 0.0f, 0.0f, 0.0f, 1.0f);
    f.VertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
}

// Drops the GPU side of everything and starts again with Initialize. Meshes and Texture2D images
// come back on their next use from their CPU data, while the contents of render textures are lost
// and start cleared.
bool GlRenderBackend::RecoverFromContextLoss(std::string* error) {
    if (GL().IsLoaded()) {
        // Deleting dead names does nothing on the GPU but frees the browser
        // side's tables; the errors it raises are drained below.
        for (auto& [uid, m] : meshes) FreeMesh(m);
        for (auto& [uid, t] : textures) FreeTexture(t);
        FreeArenas();
        if (whiteTexture) GL().DeleteTextures(1, &whiteTexture);
        shaders.Clear();
        // Bounded, because a lost context may go on reporting an error at every call.
        for (int i = 0; i < 64 && GL().GetError() != NO_ERROR; ++i) {}
    }
    meshes.clear();
    textures.clear();
    arenas.clear(); // names of a lost context when GL was not loaded
    // An index into the list just emptied, so it has to be dropped with it.
    openArena = -1;
    whiteTexture = 0;
    initialized = false;
    inPass = false;
    immediateTarget = nullptr;
    // The old value named a framebuffer that no longer exists.
    passFramebuffer = screenFramebuffer;
    return Initialize(error);
}

// --- frame and passes -------------------------------------------------------

void GlRenderBackend::BeginFrame(int w, int h) {
    screenWidth = w;
    screenHeight = h;
    // What the screen holds after a swap is undefined, its stencil too.
    MarkStencil(screenFramebuffer);
}

// Binds the target and limits drawing to the viewport, then clears what the pass needs cleared.
// The framebuffer and viewport are also saved, so Draw can return to them if immediate drawing or
// a new render texture changed them in between.
void GlRenderBackend::BeginPass(const Matrix4& viewProjection, RenderTexture* target, bool clear, Color clearColor,
                                Rect vp) {
    if (!initialized) return;
    auto& f = GL();
    ++frame.passes;
    inPass = true;
    BindFramebuffer(WriteTarget(target));
    SetViewport(Round(vp.x), Round(vp.y), Round(vp.width), Round(vp.height));
    SetScissorTest(true);
    // Must follow SetViewport, which has just stored the rounded values in this array. GL clears
    // ignore the viewport but obey the scissor, so this box is what keeps the clear below inside
    // the pass's area.
    SetScissorBox(viewport);
    passViewProjection = viewProjection;
    // Taken after the bind, so it holds the name that was really bound for the target.
    passFramebuffer = boundFramebuffer;
    for (int i = 0; i < 4; ++i) passViewport[i] = viewport[i];
    // The stencil mark belongs to one pass: every pass starts unmarked. A
    // buffer that holds no mark is left alone.
    GLbitfield bits = 0;
    if (StencilMarked(passFramebuffer)) {
        bits |= STENCIL_BUFFER_BIT;
        const int fullWidth = target ? target->Width() : screenWidth;
        const int fullHeight = target ? target->Height() : screenHeight;
        // The mark goes away only when the clear reaches the whole target. On an 800 x 600 screen,
        // a pass over the left 400 x 600 clears that half and keeps the mark, because the right
        // half may still hold stencil values.
        if (viewport[0] <= 0 && viewport[1] <= 0 && viewport[0] + viewport[2] >= fullWidth &&
            viewport[1] + viewport[3] >= fullHeight)
            stencilMarked.erase(std::find(stencilMarked.begin(), stencilMarked.end(), passFramebuffer));
    }
    if (clear) {
        SetClearColor(clearColor);
        bits |= COLOR_BUFFER_BIT;
    }
    // Colour and stencil share one call, and a pass that needs neither makes none.
    if (bits) f.Clear(bits);
}

void GlRenderBackend::Draw(const DrawItem& item) {
    // An item without a mesh or material is dropped here and does not count as a skipped draw.
    if (!initialized || !item.mesh || !item.material) return;
    if (inPass) {
        // These three cost no GL call when nothing changed since the last draw, as the setters
        // compare first.
        BindFramebuffer(passFramebuffer);
        SetViewport(passViewport[0], passViewport[1], passViewport[2], passViewport[3]);
        SetScissorTest(true); // immediate drawing in between turns it off
    }
    // The 0 is not used for a scene draw: Submit takes the pass from the shader's own entry.
    Submit(*item.mesh, *item.material, item.overrides, item.mainTexture, 0, true, item.model, item.opacity);
}

void GlRenderBackend::EndPass() {
    if (!initialized) return;
    // The scissor stays on until immediate drawing needs it off: passes follow one another.
    inPass = false;
}

void GlRenderBackend::EndFrame() {
    if (!initialized) return;
    // Closes a pass that the caller left open, so inPass does not carry over into the next frame.
    if (inPass) EndPass();
    // Runs before the counters are read, so the calls it makes belong to this frame.
    if (checkErrorsEachFrame) CheckErrors("frame");
    ++frameNumber;
    const GlCallCounts& calls = GL().calls;
    uint64_t total = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        // The counters only grow, so a frame's share is the difference: 5,300 now less 5,000 at
        // the last frame end gives 300.
        lastFrameCalls[i] = calls[i] - callsAtFrameEnd[i];
        total += lastFrameCalls[i];
    }
    callsAtFrameEnd = calls;
    frame.glCalls = static_cast<int>(total);
    lastFrame = frame;
    // Immediate work between frames (baking, clears) counts towards the next one.
    frame = {};
}

// --- immediate drawing --------------------------------------------------------

void GlRenderBackend::SetRenderTarget(RenderTexture* target) {
    // Stored even before Initialize, so ClearColor and DrawMeshNow find the target later and bind
    // it themselves.
    immediateTarget = target;
    if (!initialized) return;
    BindFramebuffer(FramebufferOf(target));
    SetViewport(0, 0, target ? target->Width() : screenWidth, target ? target->Height() : screenHeight);
}

void GlRenderBackend::ClearColor(Color color) {
    if (!initialized) return;
    auto& f = GL();
    if (immediateTarget) {
        auto it = textures.find(immediateTarget->Uid());
        if (it == textures.end() || !it->second.renderTarget) {
            FramebufferOf(immediateTarget); // makes the storage
            // Looked up again because making the storage adds the entry, and the earlier iterator
            // does not point to it.
            it = textures.find(immediateTarget->Uid());
        }
        if (it != textures.end() && it->second.renderTarget) {
            // Called for its bookkeeping of writes after sampling; the framebuffer it returns is
            // not needed for an upload.
            WriteTarget(immediateTarget);
            FillTexture(it->second, immediateTarget->Format() == RenderTextureFormat::R8, color);
            return;
        }
    }
    BindFramebuffer(FramebufferOf(immediateTarget));
    // A scissor left on by the last pass would limit the clear to that pass's area.
    SetScissorTest(false);
    SetClearColor(color);
    f.Clear(COLOR_BUFFER_BIT);
}

// Render textures are cleared by uploading solid texels rather than by a GL
// clear: llvmpipe flushes its queued work whenever a texture it has drawn into
// is sampled, which split every later frame once per area texture. These
// clears are rare (a reset, a fill), so an upload costs nothing that matters.
void GlRenderBackend::FillTexture(GpuTexture& gpu, bool red, Color color) {
    // An R8 target takes one byte a texel, from the red channel; other targets take four.
    const size_t texel = red ? 1u : 4u;
    const size_t bytes = static_cast<size_t>(gpu.width) * static_cast<size_t>(gpu.height) * texel;
    // Grows and does not shrink, so repeated clears of the same size allocate nothing.
    if (fillScratch.size() < bytes) fillScratch.resize(bytes);
    const uint8_t value[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    for (size_t i = 0; i < bytes; i += texel)
        for (size_t c = 0; c < texel; ++c) fillScratch[i + c] = value[c];
    // The unit is -1 when the active one is unknown, and unit 0 is used then.
    BindTexture(activeUnit < 0 ? 0 : activeUnit, gpu.texture);
    // Relies on the unpack alignment of 1 set in InvalidateState: a red texture 3 texels wide has
    // 3-byte rows, which GL's default alignment of 4 would read as 4.
    GL().TexSubImage2D(TEXTURE_2D, 0, 0, 0, gpu.width, gpu.height, red ? RED : RGBA, UNSIGNED_BYTE, fillScratch.data());
}

// Draws at once over the whole current target, with no pass open or needed. The view-projection is
// the identity here, so `model` alone has to bring the vertices into clip space for shaders that
// use both matrices.
void GlRenderBackend::DrawMeshNow(const Mesh& mesh, const Material& material, int pass, const Matrix4& model) {
    if (!initialized) return;
    BindFramebuffer(WriteTarget(immediateTarget));
    SetViewport(0, 0, immediateTarget ? immediateTarget->Width() : screenWidth,
                immediateTarget ? immediateTarget->Height() : screenHeight);
    SetScissorTest(false);
    Submit(mesh, material, nullptr, nullptr, pass, false, model, 1.0f);
    if (immediateTarget) ++immediateTarget->drawCount;
}

void GlRenderBackend::Submit(const Mesh& mesh, const Material& material, const MaterialPropertyBlock* overrides,
                             const Texture* mainTexture, int pass, bool scene, const Matrix4& model, float opacity) {
    auto& f = GL();
    // Comes first because an upload or a move binds vertex arrays of its own; the mesh's array is
    // bound just before the draw.
    const GpuMesh* gpu = PrepareMesh(mesh);
    const GlShaderLibrary::Entry* entry = shaders.Resolve(material.ShaderPtr());
    if (shaders.BuildCount() != builtPrograms) {
        builtPrograms = shaders.BuildCount();
        boundProgram = kUnknown; // building a program leaves it bound
    }
    // A scene draw uses the pass its shader names, an immediate draw the one the caller asked for.
    GlProgram* program = entry ? GlShaderLibrary::Program(*entry, scene ? entry->scenePass : pass) : nullptr;
    // An unusable mesh, an empty one or a shader without this program is skipped and counted, and
    // the frame goes on.
    if (!gpu || !gpu->valid || gpu->indexCount == 0 || !program) {
        ++frame.skippedDraws;
        return;
    }
    UseProgram(program->Id());
    if (program->viewProjLocation >= 0) {
        static const Matrix4 kIdentity = Matrix4::Identity();
        const Matrix4& viewProj = scene ? passViewProjection : kIdentity;
        // GL keeps uniform values in each program object, so the last value is remembered per
        // program and stays right when other programs are used in between.
        if (!(program->lastViewProj == viewProj)) {
            f.UniformMatrix4fv(program->viewProjLocation, 1, kFalse, viewProj.m);
            program->lastViewProj = viewProj;
        }
    }
    if (program->modelLocation >= 0 && !(program->lastModel == model)) {
        f.UniformMatrix4fv(program->modelLocation, 1, kFalse, model.m);
        program->lastModel = model;
    }
    if (program->opacityLocation >= 0 && program->lastOpacity != opacity) {
        f.Uniform1f(program->opacityLocation, opacity);
        program->lastOpacity = opacity;
    }
    SetUniforms(*program, material, overrides, mainTexture);
    SetBlend(material.blend);
    // The material's stencil mode wins; with None, the one given by the shader applies. The entry
    // is not null here, as there is a program.
    const StencilMode stencil = material.stencil != StencilMode::None ? material.stencil : entry->stencil;
    SetStencil(stencil);
    // Records that this framebuffer now holds mask values, so the next pass on it starts by
    // clearing them.
    if (stencil == StencilMode::WriteMask) MarkStencil(boundFramebuffer);
    BindVertexArray(gpu->vao);
    // The offset is in bytes: a mesh whose first index is 300 in its arena starts at 300 x 4 =
    // 1,200. With its own buffers it starts at 0.
    f.DrawElements(TRIANGLES, gpu->indexCount, UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(gpu->firstIndex) * sizeof(uint32_t)));
    ++frame.draws;
}

// Gives each property uniform its value for this draw. Overrides come first, then the material,
// then the fallback recorded when the program was built.
void GlRenderBackend::SetUniforms(GlProgram& program, const Material& material, const MaterialPropertyBlock* overrides,
                                  const Texture* mainTexture) {
    auto& f = GL();
    for (GlProgram::Uniform& u : program.Uniforms()) {
        const MaterialProperty* prop = overrides ? overrides->Find(u.propertyId) : nullptr;
        if (!prop) prop = material.Values().Find(u.propertyId);
        if (u.type == SAMPLER_2D) {
            const Texture* t = nullptr;
            // The draw's own texture beats even an override, but just for _MainTex; other samplers
            // take theirs from the properties.
            if (mainTexture && u.propertyId == kMainTexId) t = mainTexture;
            else if (prop) t = prop->Sampled();
            // TextureFor may upload or create the texture first. Something is bound in either
            // case, so a sampler does not keep the texture of an earlier draw.
            BindTexture(u.textureUnit, t ? TextureFor(t, u.textureUnit) : whiteTexture);
            continue;
        }
        // A property that holds a texture has no number to give to a uniform that is not a
        // sampler, so the fallback is used.
        const Vec4 v = prop && prop->kind != PropertyKind::Texture ? prop->value : u.fallback;
        // The flag is needed because `last` starts as zeros and would otherwise pass for a value
        // already sent.
        if (u.uploaded && v == u.last) continue;
        switch (u.type) {
        case FLOAT: f.Uniform1f(u.location, v.x); break;
        case FLOAT_VEC2: f.Uniform2f(u.location, v.x, v.y); break;
        case FLOAT_VEC3: f.Uniform3f(u.location, v.x, v.y, v.z); break;
        case FLOAT_VEC4: f.Uniform4f(u.location, v.x, v.y, v.z, v.w); break;
        default: break;
        }
        u.last = v;
        u.uploaded = true;
    }
}

// --- state ----------------------------------------------------------------------

void GlRenderBackend::UseProgram(GLuint id) {
    // Repeated binds return before the counter, so programBinds counts real switches.
    if (boundProgram == id) return;
    GL().UseProgram(id);
    boundProgram = id;
    ++frame.programBinds;
}

void GlRenderBackend::BindVertexArray(GLuint vao) {
    if (boundVao == vao) return;
    GL().BindVertexArray(vao);
    boundVao = vao;
}

void GlRenderBackend::BindFramebuffer(GLuint fbo) {
    if (boundFramebuffer == fbo) return;
    // This GL target sets the framebuffer for both drawing and reading, so ReadPixels can use the
    // same setter.
    GL().BindFramebuffer(FRAMEBUFFER, fbo);
    boundFramebuffer = fbo;
}

void GlRenderBackend::SetViewport(int x, int y, int w, int h) {
    if (viewport[0] == x && viewport[1] == y && viewport[2] == w && viewport[3] == h) return;
    GL().Viewport(x, y, w, h);
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = w;
    viewport[3] = h;
}

void GlRenderBackend::SetBlend(BlendMode mode) {
    SetCapability(BLEND, mode != BlendMode::Opaque, blendOn);
    // The function is left as it is while blending is off.
    const int state = static_cast<int>(mode);
    // Going from Alpha to Opaque and back to Alpha therefore toggles blending twice but does not
    // set the function again.
    if (mode == BlendMode::Opaque || blendState == state) return;
    auto& f = GL();
    switch (mode) {
    case BlendMode::Alpha:
        // Destination alpha stays 1 on an opaque target (a plain alpha blend would lower it).
        f.BlendFuncSeparate(SRC_ALPHA, ONE_MINUS_SRC_ALPHA, ONE, ONE_MINUS_SRC_ALPHA);
        break;
    // Adds the source colour times its alpha and leaves the target's alpha alone: colour 0.5 at
    // alpha 0.5 over 0.2 gives 0.45.
    case BlendMode::Additive: f.BlendFuncSeparate(SRC_ALPHA, ONE, ZERO, ONE); break;
    case BlendMode::Opaque: return;
    }
    blendState = state;
}

void GlRenderBackend::SetStencil(StencilMode mode) {
    SetCapability(STENCIL_TEST, mode != StencilMode::None, stencilOn);
    // The test's settings are left as they are while it is off.
    const int state = static_cast<int>(mode);
    if (mode == StencilMode::None || stencilState == state) return;
    auto& f = GL();
    switch (mode) {
    case StencilMode::None: return;
    case StencilMode::WriteMask:
        // The test passes everywhere, and REPLACE then writes the reference value 1 wherever the
        // mesh covers the target.
        f.StencilFunc(ALWAYS, 1, 0xFF);
        f.StencilOp(KEEP, KEEP, REPLACE);
        break;
    case StencilMode::InsideMask:
        // Draws only where a mask wrote 1. KEEP leaves those values alone, so several meshes can
        // use the same mask.
        f.StencilFunc(EQUAL, 1, 0xFF);
        f.StencilOp(KEEP, KEEP, KEEP);
        break;
    }
    stencilState = state;
}

// `cached` holds 0, 1 or -1 for unknown. Since -1 equals neither state, the first call after
// InvalidateState goes through.
void GlRenderBackend::SetCapability(GLenum cap, bool on, int& cached) {
    if (cached == static_cast<int>(on)) return;
    if (on) GL().Enable(cap);
    else GL().Disable(cap);
    cached = static_cast<int>(on);
}

void GlRenderBackend::SetScissorTest(bool on) { SetCapability(SCISSOR_TEST, on, scissorOn); }

void GlRenderBackend::SetScissorBox(const int box[4]) {
    if (std::equal(box, box + 4, scissorBox)) return;
    GL().Scissor(box[0], box[1], box[2], box[3]);
    std::copy(box, box + 4, scissorBox);
}

void GlRenderBackend::SetClearColor(Color color) {
    // Any colour could be a real clear colour, so a separate flag says whether the stored one can
    // be relied on.
    if (clearColorKnown && clearColor == color) return;
    GL().ClearColor(color.r, color.g, color.b, color.a);
    clearColor = color;
    clearColorKnown = true;
}

void GlRenderBackend::MarkStencil(GLuint fbo) {
    // A framebuffer is listed once at most, so erasing a single entry is enough to remove its
    // mark.
    if (!StencilMarked(fbo)) stencilMarked.push_back(fbo);
}

bool GlRenderBackend::StencilMarked(GLuint fbo) const {
    return std::find(stencilMarked.begin(), stencilMarked.end(), fbo) != stencilMarked.end();
}

void GlRenderBackend::BindTexture(int unit, GLuint texture) {
    // A unit beyond the cache array is ignored, which keeps the index below in range.
    if (unit < 0 || unit >= static_cast<int>(boundTextures.size())) return;
    if (boundTextures[static_cast<size_t>(unit)] == texture) return;
    auto& f = GL();
    if (activeUnit != unit) {
        f.ActiveTexture(TEXTURE0 + static_cast<GLenum>(unit));
        activeUnit = unit;
    }
    f.BindTexture(TEXTURE_2D, texture);
    boundTextures[static_cast<size_t>(unit)] = texture;
}

// --- meshes -------------------------------------------------------------------

const GlRenderBackend::GpuMesh* GlRenderBackend::PrepareMesh(const Mesh& mesh) {
    // Uses the uid as the key, not the address, since a new mesh may be placed where a destroyed
    // one was.
    auto it = meshes.find(mesh.Uid());
    if (it == meshes.end()) it = AddEntry(meshes, spareMeshes, mesh.Uid());
    GpuMesh& gpu = it->second;
    // A changed mesh is uploaded at once. An unchanged one moves to an arena 30 frames after its
    // last upload, if it fits: uploaded in frame 100, it moves when first drawn in frame 130 or
    // later.
    if (gpu.version != mesh.Version()) UploadMesh(mesh, gpu);
    else if (gpu.arena < 0 && gpu.valid && gpu.indexCount > 0 && frameNumber >= gpu.uploadFrame + kSettleFrames &&
             mesh.VertexCount() <= kArenaVertices && mesh.IndexCount() <= kArenaIndices)
        MoveToArena(mesh, gpu);
    return &gpu;
}

void GlRenderBackend::UploadMesh(const Mesh& mesh, GpuMesh& gpu) {
    auto& f = GL();
    if (gpu.arena >= 0) LeaveArena(gpu); // changing again: its own buffers, as before it settled
    // Also true right after LeaveArena, which zeroes the name because the arena's vertex array is
    // not this mesh's own.
    if (!gpu.vao) {
        f.GenVertexArrays(1, &gpu.vao);
        f.GenBuffers(2, gpu.buffers);
    }
    // Has to be bound before the attribute pointers and the index buffer are set, as both are
    // recorded in the bound vertex array.
    BindVertexArray(gpu.vao);
    // Re-specifying whole buffers lets the driver hand out fresh storage while
    // the GPU may still read the old one, so a dynamic mesh never waits.
    const GLenum usage = mesh.IsDynamic() ? DYNAMIC_DRAW : STATIC_DRAW;
    const size_t n = mesh.VertexCount();
    // An array whose length differs from the vertex count is treated as missing, so the copy loop
    // cannot read past its end.
    const bool uvs = n > 0 && mesh.UVs().size() == n;
    const bool colors = n > 0 && mesh.Colors().size() == n;
    // One buffer, the attributes of each vertex side by side: a new upload
    // is one buffer's worth of calls, and the vertex array keeps pointing at
    // it while the mesh keeps which arrays it has.
    const int attributes = (uvs ? 1 : 0) | (colors ? 2 : 0);
    // With both arrays, uvs start at byte 12, colours at 20 and the stride is 36. With colours
    // alone, they start at 12 and the stride is 28.
    const size_t uvOffset = sizeof(Vec3);
    const size_t colorOffset = uvOffset + (uvs ? sizeof(Vec2) : 0);
    const size_t stride = colorOffset + (colors ? sizeof(Color) : 0);
    const size_t bytes = n * stride;
    // Shared by all uploads and grown to the largest one, so it may be longer than `bytes`; just
    // that many are sent.
    if (vertexScratch.size() < bytes) vertexScratch.resize(bytes);
    uint8_t* out = vertexScratch.data();
    for (size_t i = 0; i < n; ++i, out += stride) {
        std::memcpy(out, &mesh.Vertices()[i], sizeof(Vec3));
        if (uvs) std::memcpy(out + uvOffset, &mesh.UVs()[i], sizeof(Vec2));
        if (colors) std::memcpy(out + colorOffset, &mesh.Colors()[i], sizeof(Color));
    }
    f.BindBuffer(ARRAY_BUFFER, gpu.buffers[0]);
    f.BufferData(ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), n ? vertexScratch.data() : nullptr, usage);
    // The pointers refer to the buffer's name, which BufferData keeps, so they need setting only
    // when the mix of arrays, and with it the stride, changes.
    if (gpu.attributes != attributes) {
        const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        const GLsizei step = static_cast<GLsizei>(stride);
        f.VertexAttribPointer(0, 3, FLOAT, kFalse, step, nullptr);
        // A negative value means a new vertex array; position stays enabled from then on.
        if (gpu.attributes < 0) f.EnableVertexAttribArray(0);
        if (uvs) {
            f.VertexAttribPointer(1, 2, FLOAT, kFalse, step, at(uvOffset));
            f.EnableVertexAttribArray(1);
        } else {
            // A disabled attribute reads the constant given in InvalidateState: zero for uvs here
            // and white for colours below.
            f.DisableVertexAttribArray(1);
        }
        if (colors) {
            f.VertexAttribPointer(2, 4, FLOAT, kFalse, step, at(colorOffset));
            f.EnableVertexAttribArray(2);
        } else {
            f.DisableVertexAttribArray(2);
        }
    }
    gpu.attributes = attributes;
    const size_t count = mesh.IndexCount();
    f.BindBuffer(ELEMENT_ARRAY_BUFFER, gpu.buffers[1]);
    f.BufferData(ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(uint32_t)),
                 count ? mesh.Indices().data() : nullptr, usage);

    // An index past the vertices would read outside the buffers: such a mesh is not drawn.
    uint32_t highest = 0;
    for (uint32_t i : mesh.Indices()) highest = std::max(highest, i);
    // With 4 vertices the highest allowed index is 3. A mesh without indices counts as valid, and
    // Submit skips it for having nothing to draw.
    gpu.valid = count == 0 || highest < n;
    // The counter is reached only for a bad mesh, and it stops the log lines after the first
    // eight.
    if (!gpu.valid && badMeshReports++ < kMaxReports)
        Log::Error("Mesh " + std::to_string(mesh.Uid()) + " has index " + std::to_string(highest) + " past its " +
                   std::to_string(n) + " vertices; not drawn");
    // Leftover indices that make no whole triangle are dropped: 8 indices draw as 6.
    gpu.indexCount = static_cast<GLsizei>(count - count % 3);
    gpu.firstIndex = 0;
    gpu.version = mesh.Version();
    // Starts the wait for the arena again, so a mesh that keeps changing does not move.
    gpu.uploadFrame = frameNumber;
    ++frame.meshUploads;
}

// Appends an unchanged mesh to the shared buffers and frees its own. From then on it draws with
// the arena's vertex array and its own range of indices, so neighbouring draws from one arena need
// no new vertex array bind.
void GlRenderBackend::MoveToArena(const Mesh& mesh, GpuMesh& gpu) {
    const size_t n = mesh.VertexCount();
    const size_t count = mesh.IndexCount();
    const int index = OpenArena(n, count);
    if (index < 0) return;
    auto& f = GL();
    MeshArena& arena = arenas[static_cast<size_t>(index)];
    BindVertexArray(arena.vao);
    // The mesh's first vertex in the arena, used both to place its data and to shift its indices.
    const uint32_t base = arena.vertices;
    // The same values its own arrays gave the shaders: missing uvs read 0, missing colours white.
    const Vec2* uvs = mesh.UVs().data();
    if (mesh.UVs().size() != n) {
        // Filler that holds just the default value, so it can serve any mesh and needs growing
        // only for a larger one.
        if (arenaUVs.size() < n) arenaUVs.resize(n, Vec2{0.0f, 0.0f});
        uvs = arenaUVs.data();
    }
    const Color* colors = mesh.Colors().data();
    if (mesh.Colors().size() != n) {
        if (arenaColors.size() < n) arenaColors.resize(n, Color{1.0f, 1.0f, 1.0f, 1.0f});
        colors = arenaColors.data();
    }
    f.BindBuffer(ARRAY_BUFFER, arena.buffers[0]);
    f.BufferSubData(ARRAY_BUFFER, static_cast<GLintptr>(base * sizeof(Vec3)), static_cast<GLsizeiptr>(n * sizeof(Vec3)),
                    mesh.Vertices().data());
    f.BindBuffer(ARRAY_BUFFER, arena.buffers[1]);
    f.BufferSubData(ARRAY_BUFFER, static_cast<GLintptr>(base * sizeof(Vec2)), static_cast<GLsizeiptr>(n * sizeof(Vec2)),
                    uvs);
    f.BindBuffer(ARRAY_BUFFER, arena.buffers[2]);
    f.BufferSubData(ARRAY_BUFFER, static_cast<GLintptr>(base * sizeof(Color)),
                    static_cast<GLsizeiptr>(n * sizeof(Color)), colors);
    arenaIndices.clear();
    // The draw call has no base vertex, so the shift is written into the indices: with 400
    // vertices already there, index 2 becomes 402.
    for (uint32_t i : mesh.Indices()) arenaIndices.push_back(i + base);
    // The element buffer is the bound vertex array's.
    f.BufferSubData(ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(arena.indices * sizeof(uint32_t)),
                    static_cast<GLsizeiptr>(count * sizeof(uint32_t)), arenaIndices.data());
    if (gpu.vao) {
        // GL may give a deleted name to a new vertex array, so the cache must not go on treating
        // it as bound.
        if (boundVao == gpu.vao) boundVao = kUnknown;
        f.DeleteVertexArrays(1, &gpu.vao);
        f.DeleteBuffers(2, gpu.buffers);
        for (GLuint& b : gpu.buffers) b = 0;
    }
    // Shared with the other meshes of the arena, so from now on this name must not be deleted
    // through the mesh.
    gpu.vao = arena.vao;
    gpu.arena = index;
    gpu.firstIndex = static_cast<GLsizei>(arena.indices);
    // Both bits are set, uvs and colours, because the arena has data for each, real or filler.
    gpu.attributes = 3;
    // Moves the end of the used range on, so the next mesh is placed behind this one.
    arena.vertices += static_cast<uint32_t>(n);
    arena.indices += static_cast<uint32_t>(count);
    ++arena.live;
}

// Returns the index of an arena with room for the given counts: the open one if both fit,
// otherwise a new one that becomes the open one. An arena that has been replaced takes no more
// meshes.
int GlRenderBackend::OpenArena(size_t vertexCount, size_t indexCount) {
    if (openArena >= 0) {
        MeshArena& open = arenas[static_cast<size_t>(openArena)];
        // Both limits count: with 60,000 vertices used, a mesh of 6,000 would reach 66,000, past
        // 65,536, and needs another arena.
        if (open.vertices + vertexCount <= kArenaVertices && open.indices + indexCount <= kArenaIndices)
            return openArena;
        openArena = -1;
        if (open.live == 0) DeleteArena(open); // else its last mesh to leave frees it
    }
    // Meshes refer to their arena by index, so the list is not compacted; a deleted arena leaves
    // an empty slot that is used again here.
    size_t slot = 0;
    while (slot < arenas.size() && arenas[slot].vao) ++slot;
    if (slot == arenas.size()) arenas.emplace_back();
    // Taken after emplace_back, which may move the list and would leave an earlier reference
    // dangling.
    MeshArena& arena = arenas[slot];
    auto& f = GL();
    f.GenVertexArrays(1, &arena.vao);
    f.GenBuffers(4, arena.buffers);
    BindVertexArray(arena.vao);
    f.BindBuffer(ARRAY_BUFFER, arena.buffers[0]);
    // Null data reserves the storage without filling it; MoveToArena writes each mesh's part
    // later.
    f.BufferData(ARRAY_BUFFER, static_cast<GLsizeiptr>(kArenaVertices * sizeof(Vec3)), nullptr, STATIC_DRAW);
    // Each attribute has a buffer of its own, so MoveToArena can copy a mesh's arrays as they are,
    // without interleaving.
    f.VertexAttribPointer(0, 3, FLOAT, kFalse, sizeof(Vec3), nullptr);
    f.EnableVertexAttribArray(0);
    f.BindBuffer(ARRAY_BUFFER, arena.buffers[1]);
    f.BufferData(ARRAY_BUFFER, static_cast<GLsizeiptr>(kArenaVertices * sizeof(Vec2)), nullptr, STATIC_DRAW);
    f.VertexAttribPointer(1, 2, FLOAT, kFalse, sizeof(Vec2), nullptr);
    f.EnableVertexAttribArray(1);
    f.BindBuffer(ARRAY_BUFFER, arena.buffers[2]);
    f.BufferData(ARRAY_BUFFER, static_cast<GLsizeiptr>(kArenaVertices * sizeof(Color)), nullptr, STATIC_DRAW);
    f.VertexAttribPointer(2, 4, FLOAT, kFalse, sizeof(Color), nullptr);
    f.EnableVertexAttribArray(2);
    f.BindBuffer(ELEMENT_ARRAY_BUFFER, arena.buffers[3]);
    f.BufferData(ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(kArenaIndices * sizeof(uint32_t)), nullptr, STATIC_DRAW);
    openArena = static_cast<int>(slot);
    return openArena;
}

// Takes the mesh out of its arena without touching the data there. The freed range is not handed
// out again until the arena is empty, since other meshes may lie behind it.
void GlRenderBackend::LeaveArena(GpuMesh& gpu) {
    MeshArena& arena = arenas[static_cast<size_t>(gpu.arena)];
    if (--arena.live == 0) {
        if (gpu.arena == openArena) {
            // Empty again: its ranges are handed out from the start.
            arena.vertices = 0;
            arena.indices = 0;
        } else {
            // No new meshes come to an arena that is not open, so the last one to leave takes the
            // buffers with it.
            DeleteArena(arena);
        }
    }
    // Zeroed without a delete call, because the name belongs to the arena.
    gpu.vao = 0;
    gpu.arena = -1;
    // Makes the next upload set every attribute pointer, as it will have a new vertex array.
    gpu.attributes = -1;
    gpu.firstIndex = 0;
}

void GlRenderBackend::DeleteArena(MeshArena& arena) {
    if (arena.vao) {
        if (boundVao == arena.vao) boundVao = kUnknown;
        GL().DeleteVertexArrays(1, &arena.vao);
        GL().DeleteBuffers(4, arena.buffers);
    }
    // Clears the name too, which is how OpenArena recognises a free slot.
    arena = {};
}

void GlRenderBackend::FreeArenas() {
    for (MeshArena& arena : arenas) DeleteArena(arena);
    arenas.clear();
    openArena = -1;
}

// Releases what the mesh holds on the GPU and resets the entry. A settled mesh just leaves its
// arena, as its vertex array is shared.
void GlRenderBackend::FreeMesh(GpuMesh& gpu) {
    auto& f = GL();
    if (gpu.arena >= 0) {
        LeaveArena(gpu);
        gpu = {};
        return;
    }
    if (gpu.vao) {
        if (boundVao == gpu.vao) boundVao = kUnknown;
        f.DeleteVertexArrays(1, &gpu.vao);
        f.DeleteBuffers(2, gpu.buffers);
    }
    gpu = {};
}

void GlRenderBackend::ForgetMesh(uint64_t uid) {
    auto it = meshes.find(uid);
    if (it == meshes.end()) return;
    // The GL objects go first; RemoveEntry may keep the node, and its old names are overwritten
    // when it is used again.
    FreeMesh(it->second);
    RemoveEntry(meshes, spareMeshes, it);
}

// The hook is a plain function pointer with no object to carry, so it finds the backend through
// `active`. Without an active backend there is nothing to do.
void GlRenderBackend::OnMeshDestroyed(const Mesh* mesh) {
    if (active && mesh) active->ForgetMesh(mesh->Uid());
}

// --- textures -----------------------------------------------------------------

GLuint GlRenderBackend::TextureFor(const Texture* texture, int unit) {
    // Returns the GL name to sample for a texture, uploading or creating it when needed.
    auto it = textures.find(texture->Uid());
    // A render target's pixels live on the GPU, so it is current whatever its version says; other
    // textures must match the version.
    if (it != textures.end() && (it->second.renderTarget || it->second.version == texture->Version())) {
        // WriteTarget compares this with the current frame to notice a write that follows
        // sampling.
        if (it->second.renderTarget) it->second.sampledFrame = frameNumber;
        if (it->second.filter != texture->filterMode || it->second.wrap != texture->wrapMode) {
            BindTexture(unit, it->second.texture);
            ApplySampling(*texture, it->second);
        }
        return it->second.texture;
    }
    const auto* cpu = dynamic_cast<const Texture2D*>(texture);
    if (!cpu) {
        // A render texture sampled before anything drew into it here (new
        // storage after a lost context): storage now, cleared.
        auto* target = dynamic_cast<RenderTexture*>(const_cast<Texture*>(texture));
        if (!target || !target->IsCreated() || !CreateRenderTexture(*target)) return whiteTexture;
        // Creating the storage added the entry, so it is found again here; the iterator from the
        // start was looked up before that.
        GpuTexture& made = textures.find(target->Uid())->second;
        made.sampledFrame = frameNumber;
        return made.texture;
    }
    if (it == textures.end()) it = AddEntry(textures, spareTextures, texture->Uid());
    UploadTexture(*cpu, it->second, unit);
    return it->second.texture;
}

void GlRenderBackend::UploadTexture(const Texture2D& texture, GpuTexture& gpu, int unit) {
    auto& f = GL();
    const bool fresh = gpu.texture == 0;
    if (fresh) f.GenTextures(1, &gpu.texture);
    BindTexture(unit, gpu.texture);
    const int w = texture.Width(), h = texture.Height();
    // Pixels() runs a pending paint, so this is the moment a texture painted later gets its
    // contents.
    const bool complete = texture.Pixels().size() >= static_cast<size_t>(w) * static_cast<size_t>(h) * 4u;
    // With too few bytes, GL gets null instead of a pointer it would read past.
    const void* pixels = complete && w > 0 && h > 0 ? texture.Pixels().data() : nullptr;
    // New storage is made on the first upload and on a change of size; otherwise the existing
    // storage is overwritten.
    if (fresh || gpu.width != w || gpu.height != h)
        f.TexImage2D(TEXTURE_2D, 0, static_cast<GLint>(RGBA8), w, h, 0, RGBA, UNSIGNED_BYTE, pixels);
    else if (pixels) f.TexSubImage2D(TEXTURE_2D, 0, 0, 0, w, h, RGBA, UNSIGNED_BYTE, pixels);
    gpu.width = w;
    gpu.height = h;
    // Read after Pixels(), because a paint that ran there may have called Apply and raised the
    // version.
    gpu.version = texture.Version();
    if (fresh) {
        // Force the sampling parameters through on a new texture object.
        gpu.filter = texture.filterMode == FilterMode::Point ? FilterMode::Bilinear : FilterMode::Point;
    }
    ApplySampling(texture, gpu);
    ++frame.textureUploads;
}

// Sets the sampling of the texture bound on the active unit.
void GlRenderBackend::ApplySampling(const Texture& texture, GpuTexture& gpu) {
    if (gpu.filter == texture.filterMode && gpu.wrap == texture.wrapMode) return;
    auto& f = GL();
    // Neither filter uses mipmaps. GL's default minifying filter does, and a texture with a single
    // level would then not be complete.
    const GLint filter = static_cast<GLint>(texture.filterMode == FilterMode::Point ? NEAREST : LINEAR);
    const GLint wrap = static_cast<GLint>(texture.wrapMode == WrapMode::Repeat ? REPEAT : CLAMP_TO_EDGE);
    f.TexParameteri(TEXTURE_2D, TEXTURE_MIN_FILTER, filter);
    f.TexParameteri(TEXTURE_2D, TEXTURE_MAG_FILTER, filter);
    f.TexParameteri(TEXTURE_2D, TEXTURE_WRAP_S, wrap);
    f.TexParameteri(TEXTURE_2D, TEXTURE_WRAP_T, wrap);
    gpu.filter = texture.filterMode;
    gpu.wrap = texture.wrapMode;
}

GLuint GlRenderBackend::FramebufferOf(RenderTexture* target) {
    if (!target) return screenFramebuffer;
    auto it = textures.find(target->Uid());
    if (it == textures.end() || !it->second.renderTarget) {
        // Storage made by another backend, or never made: make it here.
        if (!CreateRenderTexture(*target)) return screenFramebuffer;
        // The lookup before the creation could not see the entry that was just added.
        it = textures.find(target->Uid());
    }
    return it->second.framebuffer;
}

// Makes the texture, framebuffer and optional stencil buffer of a target, and does nothing if they
// exist. The new contents are cleared to Color::Clear().
bool GlRenderBackend::CreateRenderTexture(RenderTexture& rt) {
    if (!initialized) return false;
    auto existing = textures.find(rt.Uid());
    if (existing != textures.end() && existing->second.renderTarget) return true;
    if (rt.Width() <= 0 || rt.Height() <= 0) {
        Log::Error("Render texture of " + std::to_string(rt.Width()) + "x" + std::to_string(rt.Height()) +
                   " cannot be made");
        return false;
    }
    auto& f = GL();
    // Built in a local and stored at the end, so a failure leaves no half-made entry in the map.
    GpuTexture gpu;
    gpu.renderTarget = true;
    gpu.width = rt.Width();
    gpu.height = rt.Height();
    gpu.version = rt.Version();
    f.GenTextures(1, &gpu.texture);
    BindTexture(activeUnit < 0 ? 0 : activeUnit, gpu.texture);
    const bool red = rt.Format() == RenderTextureFormat::R8;
    f.TexImage2D(TEXTURE_2D, 0, static_cast<GLint>(red ? R8 : RGBA8), gpu.width, gpu.height, 0, red ? RED : RGBA,
                 UNSIGNED_BYTE, nullptr);
    // The opposite filter makes ApplySampling see a difference and write the parameters, wrap mode
    // included.
    gpu.filter = rt.filterMode == FilterMode::Point ? FilterMode::Bilinear : FilterMode::Point;
    ApplySampling(rt, gpu);

    // Creation can happen in the middle of a draw, when a target is first sampled, so the caller's
    // framebuffer has to be put back.
    const GLuint previous = boundFramebuffer;
    f.GenFramebuffers(1, &gpu.framebuffer);
    BindFramebuffer(gpu.framebuffer);
    f.FramebufferTexture2D(FRAMEBUFFER, COLOR_ATTACHMENT0, TEXTURE_2D, gpu.texture, 0);
    if (rt.HasStencil()) {
        f.GenRenderbuffers(1, &gpu.stencil);
        f.BindRenderbuffer(RENDERBUFFER, gpu.stencil);
        f.RenderbufferStorage(RENDERBUFFER, STENCIL_INDEX8, gpu.width, gpu.height);
        f.FramebufferRenderbuffer(FRAMEBUFFER, STENCIL_ATTACHMENT, RENDERBUFFER, gpu.stencil);
    }
    const GLenum status = f.CheckFramebufferStatus(FRAMEBUFFER);
    if (status != FRAMEBUFFER_COMPLETE) {
        char code[16];
        std::snprintf(code, sizeof(code), "0x%04X", status);
        Log::Error("Render texture " + std::to_string(gpu.width) + "x" + std::to_string(gpu.height) +
                   " is incomplete (" + code + ")");
        // Deletes the names made so far and also removes them from the caches, before the earlier
        // framebuffer is bound again.
        FreeTexture(gpu);
        if (previous != kUnknown) BindFramebuffer(previous);
        return false;
    }
    if (rt.HasStencil()) {
        // The clear obeys the scissor, which a pass may have left on for a smaller area.
        SetScissorTest(false);
        f.Clear(STENCIL_BUFFER_BIT);
    }
    if (previous != kUnknown) BindFramebuffer(previous);
    // New storage starts cleared, whatever the driver hands out.
    FillTexture(gpu, red, Color::Clear());
    auto slot = textures.find(rt.Uid());
    if (slot == textures.end()) slot = AddEntry(textures, spareTextures, rt.Uid());
    // From here on the map's entry owns the GL names; the local is just a copy.
    slot->second = gpu;
    return true;
}

// The framebuffer of a target about to be drawn into, counting a draw into a
// render texture that the frame before sampled: that frame may still be on
// the GPU, which must finish it first.
GLuint GlRenderBackend::WriteTarget(RenderTexture* target) {
    const GLuint fbo = FramebufferOf(target);
    if (!target) return fbo;
    auto it = textures.find(target->Uid());
    // Only the first write of a frame goes on, so a target drawn many times in a frame is counted
    // once.
    if (it == textures.end() || !it->second.renderTarget || it->second.writtenFrame == frameNumber) return fbo;
    it->second.writtenFrame = frameNumber;
    // A target sampled in frame 41 and written in frame 42 counts; one last sampled in frame 40
    // does not.
    if (it->second.sampledFrame + 1 == frameNumber) ++frame.writesAfterSampling;
    return fbo;
}

void GlRenderBackend::ReleaseRenderTexture(RenderTexture& rt) {
    // Drops the pointer before the target goes away, and immediate drawing then goes to the
    // screen.
    if (immediateTarget == &rt) immediateTarget = nullptr;
    ForgetTexture(rt.Uid());
}

void GlRenderBackend::FreeTexture(GpuTexture& gpu) {
    if (!GL().IsLoaded()) return;
    auto& f = GL();
    if (gpu.framebuffer) {
        if (boundFramebuffer == gpu.framebuffer) boundFramebuffer = kUnknown;
        // A later framebuffer may get the same name, with a cleared stencil.
        if (auto it = std::find(stencilMarked.begin(), stencilMarked.end(), gpu.framebuffer); it != stencilMarked.end())
            stencilMarked.erase(it);
        // A pass still open on this target would otherwise have Draw bind a deleted framebuffer.
        if (passFramebuffer == gpu.framebuffer) passFramebuffer = screenFramebuffer;
        f.DeleteFramebuffers(1, &gpu.framebuffer);
    }
    if (gpu.stencil) f.DeleteRenderbuffers(1, &gpu.stencil);
    if (gpu.texture) {
        // The texture may be bound on several units, and its name can be given to a new texture
        // later, so every match is forgotten.
        for (GLuint& t : boundTextures)
            if (t == gpu.texture) t = kUnknown;
        f.DeleteTextures(1, &gpu.texture);
    }
    gpu = {};
}

void GlRenderBackend::ForgetTexture(uint64_t uid) {
    auto it = textures.find(uid);
    if (it == textures.end()) return;
    // FreeTexture comes first for the same reason as in ForgetMesh: the node may be kept as a
    // spare.
    FreeTexture(it->second);
    RemoveEntry(textures, spareTextures, it);
}

// Runs from the Texture destructor, when the derived object is already gone, so it uses nothing
// but the uid.
void GlRenderBackend::OnTextureDestroyed(const Texture* texture) {
    if (active && texture) active->ForgetTexture(texture->Uid());
}

// --- reading back ---------------------------------------------------------------

bool GlRenderBackend::ReadPixels(RenderTexture* source, int x, int y, int w, int h, std::vector<uint8_t>& rgba) {
    // An empty area is refused before the buffer is resized.
    if (!initialized || w <= 0 || h <= 0) return false;
    auto& f = GL();
    const GLuint previous = boundFramebuffer;
    BindFramebuffer(FramebufferOf(source));
    CheckErrors("drawing"); // so that an earlier error is not taken for the read's
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    // The rows come bottom-up, as GL has them, and tightly packed because the pack alignment is 1.
    f.ReadPixels(x, y, w, h, RGBA, UNSIGNED_BYTE, rgba.data());
    if (previous != kUnknown) BindFramebuffer(previous);
    // False when GL reported an error since the check above; the buffer has been resized by then
    // all the same.
    return f.GetError() == NO_ERROR;
}

void GlRenderBackend::CheckErrors(const char* where) {
    auto& f = GL();
    // GL can hold more than one error flag, so it is asked until none is left, but at most eight
    // times in case a broken context does not stop reporting.
    for (int i = 0; i < 8; ++i) {
        const GLenum e = f.GetError();
        if (e == NO_ERROR) return;
        // The count lasts as long as the backend, so an error that repeats every frame gives eight
        // log lines in all; later ones are still taken from GL.
        if (errorReports++ < kMaxReports) {
            char code[16];
            std::snprintf(code, sizeof(code), "0x%04X", e);
            Log::Error(std::string("GL error ") + code + " during " + where);
        }
    }
}

} // namespace eng
