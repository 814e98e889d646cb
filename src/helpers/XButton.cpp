#include "helpers/XButton.h"

// The class lives in its header; this file gives it a place in the helpers library.
