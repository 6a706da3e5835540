// A small writer of JSON text for check --json: objects, arrays, strings
// (escaped, any bytes from the system made valid UTF-8 first by the caller's
// printable()), numbers, booleans and null, with the commas put in. Keys and
// values are written in the order given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
public:
    JsonWriter& beginObject(std::string_view key = {});
    JsonWriter& endObject();
    JsonWriter& beginArray(std::string_view key = {});
    JsonWriter& endArray();

    JsonWriter& value(std::string_view key, std::string_view text);
    JsonWriter& value(std::string_view key, const char* text) { return value(key, std::string_view(text)); }
    JsonWriter& value(std::string_view key, long long number);
    JsonWriter& value(std::string_view key, double number);
    JsonWriter& value(std::string_view key, bool flag);
    JsonWriter& null(std::string_view key);
    // A string array.
    JsonWriter& values(std::string_view key, const std::vector<std::string>& texts);

    // The text so far, with a newline once the outermost value is closed.
    const std::string& text() const { return text_; }

private:
    void key(std::string_view name);
    void string(std::string_view text);

    std::string text_;
    std::vector<bool> first_; // per open object or array: nothing written in it yet
};
