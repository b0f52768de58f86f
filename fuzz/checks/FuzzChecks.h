#pragma once
#include <span>
#include <string>
#include <string_view>

// Each check feeds one input to one of the game's readers (or load-time
// geometry) and then tests what must hold whatever the input: no crash, no
// undefined behaviour (the sanitizers see to that), and the reader's own
// promises (round trips, ranges, nothing secret logged). A check answers an
// empty text when everything held, else what went wrong. The libFuzzer
// targets abort on an answer; the regression tests report it.
class FuzzChecks {
public:
    using Check = std::string (*)(std::string_view input);
    struct Target {
        const char* name; // also the folder of its corpus and regression inputs
        Check check;
    };

    // The preference store's file text (engine/store).
    static std::string StoreText(std::string_view input);
    // The player record under "user_data", directly and through the store.
    static std::string PlayerRecord(std::string_view input);
    // The remote values: the rating levels text, the remote values file and
    // the whole fetch through RemoteConfigControl.
    static std::string RemoteValues(std::string_view input);
    // The deployment settings file.
    static std::string DeploymentSettingsText(std::string_view input);
    // A level file, instantiated and run through the load-time geometry.
    static std::string LevelTemplate(std::string_view input);
    // A stored picture: its PNG read as the picture stores read it, and the
    // bytes as a picture's file name.
    static std::string PictureFile(std::string_view input);
    // A level catalogue listing some of the game's levels.
    static std::string CatalogueText(std::string_view input);
    // A peer's HTTP answer (status, headers, body) to the analytics delivery
    // and to the remote values fetch.
    static std::string CollectorReply(std::string_view input);
    // A drawing handed to the SVG importer.
    static std::string SvgDrawing(std::string_view input);
    // The bytes as float pairs: a ring for the triangulation.
    static std::string TriangulateRing(std::string_view input);
    // A tolerance and float pairs: a line and a ring for the simplification.
    static std::string SimplifyLine(std::string_view input);

    static std::span<const Target> Targets();
    static Check Find(std::string_view name);
};
