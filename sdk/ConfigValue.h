#pragma once
#include <cstdint>
#include <string>

namespace sdk {

// A remote configuration value. The service keeps every value as text (as it
// travels) and converts on read; a text that does not convert reads as 0.
class ConfigValue {
public:
    enum class Source { Static, Default, Remote };

    ConfigValue() = default;
    ConfigValue(std::string text, Source source) : text(std::move(text)), source(source) {}

    int64_t LongValue() const;
    double DoubleValue() const;
    const std::string& StringValue() const { return text; }
    bool BooleanValue() const;
    Source GetSource() const { return source; }

private:
    std::string text;
    Source source = Source::Static;
};

} // namespace sdk
