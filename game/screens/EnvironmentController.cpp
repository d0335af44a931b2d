/*
 * Only registers the component, without any fields or operations.
 */
#include "game/screens/EnvironmentController.h"

#include "engine/core/Reflection.h"

ENG_REGISTER_COMPONENT(kurvo::EnvironmentController, [](eng::TypeBuilder<kurvo::EnvironmentController>&) {});
