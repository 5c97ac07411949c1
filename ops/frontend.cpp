#include "ops/frontend.h"
