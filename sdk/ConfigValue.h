#pragma once
#include <cstdint>
#include <optional>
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
    // The same readings, empty when the text is not such a number.
    std::optional<int64_t> ReadLong() const;
    std::optional<double> ReadDouble() const;
    const std::string& StringValue() const { return text; }
    bool BooleanValue() const;
    Source GetSource() const { return source; }

private:
    std::string text;
    Source source = Source::Static;
};

} // namespace sdk
