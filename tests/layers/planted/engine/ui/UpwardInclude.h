// Planted: the interface draws nothing itself; it stands under the renderer, which draws it.
#include "engine/render/Camera.h"
