#pragma once

// velmaris_ply is built with hidden visibility; exported classes are marked.
#define VELMARIS_PLY_API __attribute__((visibility("default")))
