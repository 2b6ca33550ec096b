// FuzzScene.h - the scene the script fuzzer plays: one of every kind of node the platform makes
// (sprites, a text, a mask, a group with children, a component of a library character, a sound,
// both cameras, a window sprite, a texture) and both list views of the library's components, with
// the picture, sound and language files they read written under the device root.
#pragma once

#include "support/SceneWriter.h"
#include "support/TempDeviceRoot.h"

namespace scriptfuzz {

// The instance names of the scene's nodes, for the statements that look them up.
extern const char* const kSceneNames[];
extern const int kSceneNameCount;

// Writes the files the scene reads under the root, and returns the scene.
t7test::SceneWriter FuzzScene(const t7test::TempDeviceRoot& root);

}  // namespace scriptfuzz
