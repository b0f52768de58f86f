// The shipped pictures stay exactly as they were: every stroke the outlines
// cut into and every triangle of every area, bit for bit, against a record.
// After a deliberate change: SB_UPDATE_GOLDEN=1 rewrites the record.
#include "area/Triangulate.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "game/level/LevelCatalogueReader.h"
#include "game/level/LevelController.h"
#include "game/level/OutlineConfig.h"
#include "outline/GameUtility.h"
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// FNV-1a over the exact bits of what is fed in.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    // The bytes go in from lowest to highest by shifting, so the hash does not depend on the
    // machine's byte order: 0x00000102 feeds 2, 1, 0, 0.
    void Add(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    // Takes the bit pattern and not the value, so even 0.0f and -0.0f, which compare equal, hash
    // differently.
    void Add(float f) { Add(std::bit_cast<uint32_t>(f)); }
    void Add(eng::Vec2 p) {
        Add(p.x);
        Add(p.y);
    }
    std::string Hex() const {
        char buf[20];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
        return buf;
    }
};

// Builds one record line for a level. Counts stand beside the hashes, so a mismatch shows whether
// the number of strokes or triangles changed or only their contents.
std::string Describe(const std::string& file, LevelController& level) {
    Hash strokes, triangles;
    size_t strokeCount = 0, ringCount = 0, triangleCount = 0;
    // Holds pointers to the lists, because the comparison below needs to know which list a spline
    // came from.
    for (const auto* list : {&level.outlineSplines, &level.decorOutlineSplines})
        for (const auto& ref : *list) {
            eng::Spline& spline = *ref.Get();
            spline.RebuildSamples();
            const auto* config = spline.gameObject().GetComponent<OutlineConfig>();
            // Only the first list honours the inverse flag. A decor spline, or one without a
            // config, is always cut with false.
            const bool inverse = list == &level.outlineSplines && config && config->inverse;
            for (const SplineCurve& c : GameUtility::ToMultiCurves(spline, inverse)) {
                ++strokeCount;
                // The length and closed flag go in ahead of the points. Without them, moving a
                // point from the end of one stroke to the start of the next would leave the hash
                // unchanged.
                strokes.Add(static_cast<uint32_t>(c.points.size()));
                strokes.Add(static_cast<uint32_t>(c.closed));
                for (eng::Vec2 p : c.points) strokes.Add(p);
            }
        }
    for (const auto& ref : level.colorSplines) {
        // The area's own spline comes first, then those of its direct children in child order;
        // deeper descendants are not visited.
        std::vector<eng::Spline*> rings{ref.Get()};
        eng::GameObject& go = ref->gameObject();
        for (size_t c = 0; c < go.ChildCount(); ++c)
            if (auto* child = go.GetChild(c)->GetComponent<eng::Spline>()) rings.push_back(child);
        for (eng::Spline* s : rings) {
            s->RebuildSamples();
            const std::vector<eng::Vec2> ring = GameUtility::GetSampleVector2Positions(*s, false);
            std::vector<int32_t> tris;
            // Each ring is triangulated alone, so a child ring is recorded as its own set of
            // triangles and not as a hole in its parent.
            Triangulate::Execute(ring, tris);
            ++ringCount;
            triangleCount += tris.size() / 3;
            triangles.Add(static_cast<uint32_t>(ring.size()));
            for (eng::Vec2 p : ring) triangles.Add(p);
            // Indices are hashed in order, so the same triangles listed in another order count as
            // a change.
            for (int32_t i : tris) triangles.Add(static_cast<uint32_t>(i));
        }
    }
    // Only the file name is written, which keeps the record independent of where the sources lie.
    return std::filesystem::path(file).filename().string() + " strokes " + std::to_string(strokeCount) + " " +
           strokes.Hex() + " rings " + std::to_string(ringCount) + " triangles " + std::to_string(triangleCount) + " " +
           triangles.Hex();
}

TEST(ShippedGeometry, StrokesAndTrianglesAreUnchanged) {
    eng::Engine engine;
    const LevelCatalogueReader::Result cat =
        LevelCatalogueReader::ReadFile(std::string(SB_SOURCE_DIR) + "/content/levels/catalogue.json");
    ASSERT_TRUE(cat.ok()) << cat.error;
    // The loop below pairs templates and files by index, so the two lists must be equally long.
    ASSERT_EQ(cat.collection.levelTemplates.size(), cat.files.size());
    std::string now;
    for (size_t i = 0; i < cat.files.size(); ++i) {
        eng::GameObject* root = cat.collection.levelTemplates[i].Instantiate();
        now += Describe(cat.files[i], *root->GetComponent<LevelController>()) + "\n";
        engine.DestroyImmediate(root);
    }
    const std::string record = std::string(SB_SOURCE_DIR) + "/tests/golden/catalogue_geometry.txt";
    // The temporary stream closes at the end of this statement, so the new record is on disk
    // before it is read back. Any value of the variable triggers the rewrite, even 0.
    if (std::getenv("SB_UPDATE_GOLDEN")) std::ofstream(record) << now;
    std::ifstream in(record);
    std::stringstream before;
    // A record that cannot be opened leaves this text empty, and the comparison then fails.
    before << in.rdbuf();
    EXPECT_EQ(now, before.str()) << "the shipped geometry changed; if that is meant, rerun with SB_UPDATE_GOLDEN=1";
}

} // namespace
