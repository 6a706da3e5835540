// Bytes in and out of a message: integers as they are in memory, strings
// and lists with their length first. A reader that runs past the end
// throws, so a cut message is never taken for a whole one.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace owner {

class WireWriter {
public:
    template <typename T>
    void put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const char*>(&value);
        bytes_.append(bytes, sizeof value);
    }
    void put(const std::string& text)
    {
        put(std::uint32_t(text.size()));
        bytes_ += text;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class WireReader {
public:
    explicit WireReader(std::string bytes)
        : bytes_(std::move(bytes))
    {
    }
    template <typename T>
    T get()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(&value, take(sizeof value), sizeof value);
        return value;
    }
    std::string text()
    {
        const auto size = get<std::uint32_t>();
        return std::string(take(size), size);
    }

private:
    const char* take(std::size_t size)
    {
        if (bytes_.size() - at_ < size)
            throw std::length_error("the owner's message was cut short");
        const char* from = bytes_.data() + at_;
        at_ += size;
        return from;
    }
    std::string bytes_;
    std::size_t at_ = 0;
};

} // namespace owner
