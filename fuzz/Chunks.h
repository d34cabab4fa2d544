#pragma once

#include <cstddef>
#include <cstdint>

// Sizes of the reads a stream arrives in, from a small generator seeded by
// one byte of the input; the seed's top bits pick the largest read, from
// single bytes to the whole, so every way of splitting a stream is tried.
class Chunks {
public:
    explicit Chunks(std::uint8_t seed) : state_(seed * 2654435761u + 1), limit_(kLimits[seed >> 5]) {}
    // The next read's size.
    std::size_t next() { return 1 + draw() % limit_; }
    // A plain draw, for choices besides the sizes.
    std::uint32_t draw()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    static constexpr std::size_t kLimits[8] = {1, 2, 3, 16, 700, 4096, 20000, 1u << 20};
    std::uint32_t state_;
    std::size_t limit_;
};
