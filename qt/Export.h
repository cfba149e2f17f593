#pragma once

// The same headers serve the build of velmaris_qt and its users: the
// library exports what its users import (Windows), and elsewhere marks what
// stays visible in a library built with hidden visibility.
#if defined(_WIN32)
#  if defined(velmaris_qt_EXPORTS)
#    define VELMARIS_QT_API __declspec(dllexport)
#  else
#    define VELMARIS_QT_API __declspec(dllimport)
#  endif
#else
#  define VELMARIS_QT_API __attribute__((visibility("default")))
#endif
