#pragma once

// velmaris_scene is built with hidden visibility; exported classes are marked.
#define VELMARIS_SCENE_API __attribute__((visibility("default")))
