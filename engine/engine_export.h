// Symbol visibility of the engine library.
#pragma once
#define ENGINE_EXPORT __attribute__((visibility("default")))
