// The renderer's shader sources (engine-private: for the OpenGL backend's .cpp files).
#pragma once

namespace eng::shaders {

// Lit meshes: plain, or with PATTERNED defined for a procedural texture; FOGGED adds the fog.
extern const char* const LIT_VS;
extern const char* const LIT_FS;
// The sky's gradient above the horizon.
extern const char* const SKY_VS;
extern const char* const SKY_FS;
// Ground marks and sprites in one batch; FOGGED adds the fog.
extern const char* const EFFECT_VS;
extern const char* const EFFECT_FS;
// One screen-covering triangle in one colour.
extern const char* const FLOOR_VS;
extern const char* const FLOOR_FS;

// Shapes of the effect batch: how the fragment shader cuts and fogs each quad. Compiled with and
// without FOGGED, like the lit program: a batch whose every corner is nearer than the fog starts
// has none in any pixel (a quad's pixels are never farther than its farthest corner).
enum EffectShape { RIBBON = 0, SHADOW = 1, SOFT = 2, DISC = 3, SQUARE = 4 };

}  // namespace eng::shaders
