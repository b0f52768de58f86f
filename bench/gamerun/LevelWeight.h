#pragma once
#include <memory>
#include <string>
#include <vector>

class LevelCollection;

// How much a level asks of loading and drawing: its outline samples and its
// colour ring points (what becomes line and area meshes).
class LevelWeight {
public:
    std::string name;
    int level = 0; // 1-based
    int outlines = 0;
    int areas = 0;
    int outlineSamples = 0;
    int ringPoints = 0;
    int Total() const { return outlineSamples + ringPoints; }

    // One per template, in catalogue order (instantiated in a scratch engine).
    static std::vector<LevelWeight> Measure(const LevelCollection& levels);
    static const LevelWeight& Heaviest(const std::vector<LevelWeight>& weights);
};
