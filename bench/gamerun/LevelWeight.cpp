/*
 * Builds each listed level once in a throwaway engine, counts the samples of the splines its
 * controller refers to, and destroys it again. The result lets benches compare levels by size and
 * pick the largest by the sum of outline and ring samples.
 */
#include "bench/gamerun/LevelWeight.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/spline/Spline.h"
#include "game/level/LevelCollection.h"
#include "game/level/LevelController.h"
#include <algorithm>

std::vector<LevelWeight> LevelWeight::Measure(const LevelCollection& levels) {
    std::vector<LevelWeight> out;
    eng::Engine scratch;
    for (size_t i = 0; i < levels.ListedCount(); ++i) {
        LevelWeight w;
        w.level = static_cast<int>(i) + 1;
        const eng::Template& level = levels.GetLevelTemplate(w.level); // reads a file not read yet
        w.name = level.name;
        eng::GameObject* root = level.Instantiate();
        const auto* lc = root->GetComponent<LevelController>();
        // Counts one spline plus the splines on its direct children, not deeper ones; an empty
        // reference counts as 0. Samples are rebuilt first because no frame has run on this
        // instance.
        auto count = [](const eng::Ref<eng::Spline>& ref) {
            eng::Spline* s = ref.Get();
            if (!s) return 0;
            s->RebuildSamples();
            int n = static_cast<int>(s->Samples().size());
            for (size_t c = 0; c < s->gameObject().ChildCount(); ++c)
                if (auto* child = s->gameObject().GetChild(c)->GetComponent<eng::Spline>()) {
                    child->RebuildSamples();
                    n += static_cast<int>(child->Samples().size());
                }
            return n;
        };
        for (const auto& r : lc->outlineSplines) w.outlineSamples += count(r);
        for (const auto& r : lc->decorOutlineSplines) w.outlineSamples += count(r);
        for (const auto& r : lc->colorSplines) w.ringPoints += count(r);
        w.outlines = static_cast<int>(lc->outlineSplines.size());
        w.areas = static_cast<int>(lc->colorSplines.size());
        // Destroyed before the next turn, so the scratch engine holds one level at a time.
        scratch.DestroyImmediate(root);
        out.push_back(w);
    }
    return out;
}

const LevelWeight& LevelWeight::Heaviest(const std::vector<LevelWeight>& weights) {
    // The list must not be empty, since the result of max_element is dereferenced. Among equal
    // totals the first one wins.
    return *std::max_element(weights.begin(), weights.end(),
                             [](const LevelWeight& a, const LevelWeight& b) { return a.Total() < b.Total(); });
}
