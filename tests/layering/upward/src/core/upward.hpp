#pragma once
// The core reaching up into the handlers: the layering test must reject it.
#include "app/frm_main.hpp"
