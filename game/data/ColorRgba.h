#pragma once

namespace kurvo {

// A colour as four floats in 0..1, for the fixed colour tables of the game data.
struct ColorRgba {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    friend constexpr bool operator==(const ColorRgba&, const ColorRgba&) = default;
};

}  // namespace kurvo
