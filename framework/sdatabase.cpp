#include "sdatabase.h"
