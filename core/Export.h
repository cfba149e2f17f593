#pragma once

// The libraries are built with hidden visibility; exported classes are marked.
#define VELMARIS_CORE_API __attribute__((visibility("default")))
