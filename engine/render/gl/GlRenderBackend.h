#pragma once
#include "engine/render/Material.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlFunctions.h"
#include "engine/render/gl/GlShaderLibrary.h"
#include "engine/render/gl/GlTypes.h"
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace eng {

class Texture2D;

// Counts of what the backend did in a frame (tests, benchmarks).
struct GlRenderStats {
    int draws = 0;
    int skippedDraws = 0; // no mesh data, bad indices or no program
    int meshUploads = 0;
    int textureUploads = 0;
    int programBinds = 0;
    int passes = 0;
    int glCalls = 0; // through gl::GL(), since the previous frame's end (the swap included)
    // Render textures drawn into while the frame before, which sampled them,
    // may still be on the GPU (which must then finish that frame first).
    int writesAfterSampling = 0;
};

// RenderBackend on OpenGL ES 3.0 (WebGL2 on the web). Needs a current context
// and a loaded gl::GL() table; the platform must destroy this backend (with
// its engine) before the context. Meshes and textures are uploaded when their
// version changed since the last upload, never otherwise (and once more when a
// mesh that stopped changing moves into a shared vertex array); GL objects are
// freed when their mesh or texture is destroyed. Nothing here waits for the GPU.
class GlRenderBackend final : public RenderBackend {
public:
    GlRenderBackend();
    ~GlRenderBackend() override;
    GlRenderBackend(const GlRenderBackend&) = delete;
    GlRenderBackend& operator=(const GlRenderBackend&) = delete;

    // Checks the context and builds the fallback program; on failure the
    // reason is in `error` and the backend must not be used.
    bool Initialize(std::string* error = nullptr);

    const char* Name() const override { return "gles3"; }
    const std::string& DeviceName() const { return deviceName; }

    void BeginFrame(int screenWidth, int screenHeight) override;
    void BeginPass(const Matrix4& viewProjection, RenderTexture* target, bool clear, Color clearColor,
                   Rect viewport) override;
    void Draw(const DrawItem& item) override;
    void EndPass() override;
    void EndFrame() override;

    void SetRenderTarget(RenderTexture* target) override;
    void ClearColor(Color color) override;
    void DrawMeshNow(const Mesh& mesh, const Material& material, int pass, const Matrix4& model) override;

    bool CreateRenderTexture(RenderTexture& texture) override;
    void ReleaseRenderTexture(RenderTexture& texture) override;
    bool ReadPixels(RenderTexture* source, int x, int y, int w, int h, std::vector<uint8_t>& rgba) override;

    // Forgets cached GL state, for when other code has touched the context.
    void InvalidateState();
    // The context was lost and given back (WebGL): every GL name made before
    // is dead. Drops them all and starts again; meshes, textures and programs
    // are made anew from their CPU-side data at their next draw, and render
    // textures get new, cleared storage (their owners redraw what they held).
    // Needs the restored context current.
    bool RecoverFromContextLoss(std::string* error = nullptr);
    // Builds every shader now instead of on first use.
    bool WarmUpShaders() { return shaders.WarmUp(); }

    // Looks for GL errors once a frame. Off on the web, where each look is a
    // round trip to the browser's GPU process.
#if defined(__EMSCRIPTEN__)
    bool checkErrorsEachFrame = false;
#else
    bool checkErrorsEachFrame = true;
#endif

    const GlRenderStats& FrameStats() const { return lastFrame; }
    // The last frame's GL calls per entry point (their sum is its glCalls).
    const gl::GlCallCounts& FrameCalls() const { return lastFrameCalls; }
    size_t MeshCount() const { return meshes.size(); }
    size_t TextureCount() const { return textures.size(); }
    GlShaderLibrary& Shaders() { return shaders; }

private:
    struct GpuMesh {
        gl::GLuint vao = 0;             // its own, or its arena's
        gl::GLuint buffers[2] = {0, 0}; // vertices, indices (own only)
        uint64_t version = 0;
        uint64_t uploadFrame = 0;
        gl::GLsizei indexCount = 0;
        gl::GLsizei firstIndex = 0; // in its arena's index buffer
        int arena = -1;             // index into arenas, or -1 for its own buffers
        int attributes = -1;        // which optional arrays the vertex array points at (1 uvs, 2 colours)
        bool valid = false;         // indices inside the vertex range
    };
    // Meshes that stopped changing share one vertex array, so that draws one
    // after another need no vertex array bind: each holds a range of its
    // buffers, its indices moved by where its vertices start. Ranges are
    // handed out in order and not reused; an arena is freed when its last
    // mesh leaves it.
    struct MeshArena {
        gl::GLuint vao = 0;
        gl::GLuint buffers[4] = {0, 0, 0, 0};
        uint32_t vertices = 0; // used
        uint32_t indices = 0;
        int live = 0; // meshes in it
    };
    struct GpuTexture {
        gl::GLuint texture = 0;
        gl::GLuint framebuffer = 0;
        gl::GLuint stencil = 0;
        uint64_t version = 0;
        int width = 0;
        int height = 0;
        FilterMode filter = FilterMode::Bilinear;
        WrapMode wrap = WrapMode::Clamp;
        bool renderTarget = false;
        uint64_t sampledFrame = 0; // frame numbers; 0 never
        uint64_t writtenFrame = 0;
    };

    const GpuMesh* PrepareMesh(const Mesh& mesh);
    void UploadMesh(const Mesh& mesh, GpuMesh& gpu);
    void MoveToArena(const Mesh& mesh, GpuMesh& gpu);
    int OpenArena(size_t vertexCount, size_t indexCount);
    void LeaveArena(GpuMesh& gpu);
    void DeleteArena(MeshArena& arena);
    void FreeArenas();
    void BindVertexArray(gl::GLuint vao);
    gl::GLuint TextureFor(const Texture* texture, int unit);
    void UploadTexture(const Texture2D& texture, GpuTexture& gpu, int unit);
    void ApplySampling(const Texture& texture, GpuTexture& gpu);
    void BindTexture(int unit, gl::GLuint texture);
    void BindFramebuffer(gl::GLuint fbo);
    gl::GLuint FramebufferOf(RenderTexture* target);
    gl::GLuint WriteTarget(RenderTexture* target);
    void SetViewport(int x, int y, int w, int h);
    void SetScissorTest(bool on);
    void SetScissorBox(const int box[4]);
    void SetClearColor(Color color);
    void SetCapability(gl::GLenum cap, bool on, int& cached);
    void MarkStencil(gl::GLuint fbo);
    bool StencilMarked(gl::GLuint fbo) const;
    void SetBlend(BlendMode mode);
    void SetStencil(StencilMode mode);
    void UseProgram(gl::GLuint id);
    void Submit(const Mesh& mesh, const Material& material, const MaterialPropertyBlock* overrides,
                const Texture* mainTexture, int pass, bool scene, const Matrix4& model, float opacity);
    void SetUniforms(GlProgram& program, const Material& material, const MaterialPropertyBlock* overrides,
                     const Texture* mainTexture);
    void CheckErrors(const char* where);
    void FillTexture(GpuTexture& gpu, bool red, Color color);
    void FreeMesh(GpuMesh& gpu);
    void FreeTexture(GpuTexture& gpu);
    void ForgetMesh(uint64_t uid);
    void ForgetTexture(uint64_t uid);
    static void OnMeshDestroyed(const Mesh* mesh);
    static void OnTextureDestroyed(const Texture* texture);

    GlShaderLibrary shaders;
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::vector<MeshArena> arenas;
    int openArena = -1;                 // the one new ranges come from
    std::vector<uint32_t> arenaIndices; // scratch: a mesh's indices moved to its range
    std::vector<Vec2> arenaUVs;         // what a mesh without uvs or colours reads
    std::vector<Color> arenaColors;
    std::vector<uint8_t> vertexScratch; // a mesh's vertices with their attributes side by side
    std::unordered_map<uint64_t, GpuTexture> textures;
    // Entries of destroyed meshes and textures, kept for the next ones: every
    // replay makes new meshes, and their first draw then costs no allocation.
    std::vector<decltype(meshes)::node_type> spareMeshes;
    std::vector<decltype(textures)::node_type> spareTextures;
    gl::GLuint whiteTexture = 0;
    gl::GLuint screenFramebuffer = 0;
    std::string deviceName;
    bool initialized = false;

    // Pass state.
    Matrix4 passViewProjection{};
    RenderTexture* immediateTarget = nullptr;
    int screenWidth = 0;
    int screenHeight = 0;
    bool inPass = false;
    gl::GLuint passFramebuffer = 0;
    int passViewport[4] = {0, 0, 0, 0};

    // Cached GL state (kUnknown forces the next call through).
    static constexpr gl::GLuint kUnknown = 0xFFFFFFFFu;
    gl::GLuint boundFramebuffer = kUnknown;
    gl::GLuint boundProgram = kUnknown;
    gl::GLuint boundVao = kUnknown;
    int activeUnit = -1;
    std::array<gl::GLuint, 16> boundTextures{};
    int blendState = -1;   // the blend function last set (kept while blending is off)
    int stencilState = -1; // the stencil function last set (kept while the test is off)
    int blendOn = -1;      // capabilities: -1 unknown, else on or off
    int stencilOn = -1;
    int scissorOn = -1;
    int viewport[4] = {-1, -1, -1, -1};
    int scissorBox[4] = {-1, -1, -1, -1};
    Color clearColor{};
    bool clearColorKnown = false;
    // Framebuffers whose stencil may hold marks (a mask was written since the
    // last clear of the whole buffer): a pass into any other needs no stencil clear.
    std::vector<gl::GLuint> stencilMarked;
    int builtPrograms = 0;

    GlRenderStats frame;
    GlRenderStats lastFrame;
    uint64_t frameNumber = 1; // counts EndFrame; work between frames belongs to the next
    gl::GlCallCounts callsAtFrameEnd{};
    gl::GlCallCounts lastFrameCalls{};
    std::vector<uint8_t> fillScratch; // solid texels for clearing render textures
    int errorReports = 0;
    int badMeshReports = 0;

    static GlRenderBackend* active;
};

} // namespace eng
