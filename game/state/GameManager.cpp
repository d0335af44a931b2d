/*
 * Registers GameManager as a component type, with no fields or operations listed.
 */
#include "game/state/GameManager.h"

#include "engine/core/Reflection.h"

ENG_REGISTER_COMPONENT(kurvo::GameManager, [](eng::TypeBuilder<kurvo::GameManager>&) {});
