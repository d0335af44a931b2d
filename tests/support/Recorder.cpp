/*
 * Registers HookRecorder with the engine's reflection, with `label` as its field.
 */
#include "tests/support/Recorder.h"

ENG_REGISTER_COMPONENT(test::HookRecorder, [](eng::TypeBuilder<test::HookRecorder>& t) {
    t.Field("label", &test::HookRecorder::label);
});
