// Writing JSON text.
#include "JsonWriter.h"

#include <cmath>
#include <cstdio>

void JsonWriter::key(std::string_view name)
{
    if (!first_.empty()) {
        if (!first_.back())
            text_ += ',';
        first_.back() = false;
    }
    // Inside an array values have no key; at the top neither.
    if (!name.empty()) {
        string(name);
        text_ += ':';
    }
}

void JsonWriter::string(std::string_view text)
{
    text_ += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(byte));
            text_ += escaped;
        } else {
            text_ += c;
        }
    }
    text_ += '"';
}

JsonWriter& JsonWriter::beginObject(std::string_view name)
{
    key(name);
    text_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    text_ += '}';
    first_.pop_back();
    if (first_.empty())
        text_ += '\n';
    return *this;
}

JsonWriter& JsonWriter::beginArray(std::string_view name)
{
    key(name);
    text_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    text_ += ']';
    first_.pop_back();
    if (first_.empty())
        text_ += '\n';
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view name, std::string_view text)
{
    key(name);
    string(text);
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view name, long long number)
{
    key(name);
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view name, double number)
{
    key(name);
    if (!std::isfinite(number)) {
        text_ += "null";
        return *this;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", number);
    text_ += text;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view name, bool flag)
{
    key(name);
    text_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null(std::string_view name)
{
    key(name);
    text_ += "null";
    return *this;
}

JsonWriter& JsonWriter::values(std::string_view name, const std::vector<std::string>& texts)
{
    beginArray(name);
    for (const std::string& text : texts)
        value({}, std::string_view(text));
    return endArray();
}
